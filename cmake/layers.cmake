# SPDX-License-Identifier: MIT
# Who may use whom: the one table of the layers, read by the build.
#
# Each row names a folder of src/ (one folder, one library target named
# dacfg_<folder>) and the layers it uses directly; what those use it may use
# too. A name in angle brackets is a library of the system whose headers
# that layer alone may open (not the layers above it). A target sees no src/
# folder as a whole: it compiles against an include tree of its own in the
# build directory (layers/<name>/), holding a link for each folder it may use
# and for nothing else, and every compile is checked on the files the
# compiler opened (cmake/check_opened_headers.sh). Every header of src/ is
# compiled alone in its own layer's tree too. The tests of a layer
# (tests/<folder>/) compile against the same set and tests/support/.
# ARCHITECTURE.md (How the build holds them) tells the rest.
#
#   layer     uses directly
set(DACFG_LAYER_TABLE
  "base"
  "files     base"
  "records   files"
  "console   base"
  "screens   records console"
  "program   screens"
  "platform  console"
  "terminal  platform <curses>"
  "door      platform files"
  "tool      records"
  "app       program terminal door")

# Folders outside src/ that an include tree may hold, by the name an #include
# gives them: test helpers and the end-to-end harnesses.
set(DACFG_TREE_FOLDER_support ${PROJECT_SOURCE_DIR}/tests/support)
set(DACFG_TREE_FOLDER_e2e ${PROJECT_SOURCE_DIR}/tests/e2e)
set(DACFG_TREE_FOLDER_fault ${PROJECT_SOURCE_DIR}/tests/fault)

# The headers of each library of the system named in the table: a file name,
# or a folder ending in "/".
set(DACFG_SYSTEM_LIBRARY_curses curses.h ncurses.h term.h termcap.h unctrl.h ncurses_dll.h
  term_entry.h ncursesw/ ncurses/)

set(DACFG_LAYERS "")
set(DACFG_SYSTEM_LIBRARIES "")
foreach(line IN LISTS DACFG_LAYER_TABLE)
  string(REGEX REPLACE "[ ]+" ";" row "${line}")
  list(POP_FRONT row layer)
  list(APPEND DACFG_LAYERS ${layer})
  set(DACFG_USES_${layer} "")
  set(DACFG_LIBRARIES_${layer} "")
  foreach(used IN LISTS row)
    if(used MATCHES "^<(.+)>$")
      set(library ${CMAKE_MATCH_1})
      if(NOT DEFINED DACFG_SYSTEM_LIBRARY_${library})
        message(FATAL_ERROR "cmake/layers.cmake: ${layer} uses <${library}>, whose headers "
          "DACFG_SYSTEM_LIBRARY_${library} does not list")
      endif()
      list(APPEND DACFG_LIBRARIES_${layer} ${library})
      list(APPEND DACFG_SYSTEM_LIBRARIES ${library})
      list(APPEND DACFG_LIBRARY_LAYERS_${library} ${layer})
      list(APPEND DACFG_LIBRARY_ROWS_${library} "${line}")
    elseif(NOT used IN_LIST DACFG_LAYERS)
      message(FATAL_ERROR "cmake/layers.cmake: ${layer} uses ${used}, which is not a row above it")
    else()
      list(APPEND DACFG_USES_${layer} ${used})
    endif()
  endforeach()
  set(DACFG_ROW_${layer} "${line}")
  set(DACFG_TREE_FOLDER_${layer} ${PROJECT_SOURCE_DIR}/src/${layer})
endforeach()
list(REMOVE_DUPLICATES DACFG_SYSTEM_LIBRARIES)
# The rows that name each system library, as a message quotes them.
foreach(library IN LISTS DACFG_SYSTEM_LIBRARIES)
  set(DACFG_LIBRARY_QUOTED_ROWS_${library} "")
  foreach(line IN LISTS DACFG_LIBRARY_ROWS_${library})
    if(DACFG_LIBRARY_QUOTED_ROWS_${library})
      string(APPEND DACFG_LIBRARY_QUOTED_ROWS_${library} "; ")
    endif()
    string(APPEND DACFG_LIBRARY_QUOTED_ROWS_${library} "\"${line}\"")
  endforeach()
endforeach()
# Every layer's library, for what links the program from above (the tests,
# the benchmarks, the fuzz targets).
list(TRANSFORM DACFG_LAYERS PREPEND dacfg_ OUTPUT_VARIABLE DACFG_LAYER_LIBRARIES)
# Every folder an include tree may hold.
set(DACFG_EVERY_FOLDER ${DACFG_LAYERS} support e2e fault)
find_program(DACFG_BASH bash REQUIRED)

# dacfg_layer_closure(LAYER OUT): LAYER and every layer it may use.
function(dacfg_layer_closure layer out)
  set(result ${layer})
  foreach(used IN LISTS DACFG_USES_${layer})
    dacfg_layer_closure(${used} below)
    list(APPEND result ${below})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# dacfg_link_tree(TREE NAME...): a folder TREE holding a link for each NAME.
function(dacfg_link_tree tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  foreach(name IN LISTS ARGN)
    if(NOT DEFINED DACFG_TREE_FOLDER_${name})
      message(FATAL_ERROR "cmake/layers.cmake: no folder is called ${name}")
    endif()
    file(CREATE_LINK ${DACFG_TREE_FOLDER_${name}} ${tree}/${name} SYMBOLIC)
  endforeach()
endfunction()

# Where the check looks when a compile fails, to tell the rule it broke.
set(DACFG_EVERY_TREE ${PROJECT_BINARY_DIR}/layers/every)
dacfg_link_tree(${DACFG_EVERY_TREE} ${DACFG_EVERY_FOLDER})

# A bash word: 'text'.
function(dacfg_quoted text out)
  string(REPLACE "'" "'\\''" text "${text}")
  set(${out} "'${text}'" PARENT_SCOPE)
endfunction()

# dacfg_include_tree(TARGET [LAYER LAYER] NAME...): TARGET compiles against a
# tree holding exactly the folders NAME... (layers, or the test folders
# above), and its compiles are checked on what they open: only those folders,
# and the system libraries LAYER's row names.
function(dacfg_include_tree target)
  cmake_parse_arguments(PARSE_ARGV 1 tree "" "LAYER" "")
  set(names ${tree_UNPARSED_ARGUMENTS})
  set(tree ${PROJECT_BINARY_DIR}/layers/${target})
  dacfg_link_tree(${tree} ${names})
  target_include_directories(${target} PRIVATE ${tree})

  set(rules "")
  foreach(name IN ITEMS target source_dir binary_dir every_tree)
    set(value_target ${target})
    # Real paths, as the opened files are compared once resolved.
    file(REAL_PATH ${PROJECT_SOURCE_DIR} value_source_dir)
    file(REAL_PATH ${PROJECT_BINARY_DIR} value_binary_dir)
    set(value_every_tree ${DACFG_EVERY_TREE})
    dacfg_quoted("${value_${name}}" word)
    string(APPEND rules "${name}=${word}\n")
  endforeach()
  if(tree_LAYER)
    set(who ${tree_LAYER})
    set(row "${DACFG_ROW_${tree_LAYER}}")
    set(libraries ${DACFG_LIBRARIES_${tree_LAYER}})
  else()
    set(who ${target})
    set(row "")
    set(libraries "")
  endif()
  dacfg_quoted("${who}" who)
  dacfg_quoted("${row}" row)
  string(APPEND rules "who=${who}\nrow=${row}\n")
  list(JOIN names " " uses)
  list(JOIN libraries " " libraries)
  string(APPEND rules "uses=(${uses})\nlibraries=(${libraries})\nfolders=(")
  foreach(name IN LISTS names)
    file(REAL_PATH ${DACFG_TREE_FOLDER_${name}} folder)
    dacfg_quoted("${folder}" folder)
    string(APPEND rules " ${folder}")
  endforeach()
  list(JOIN DACFG_SYSTEM_LIBRARIES " " system_libraries)
  string(APPEND rules " )\nsystem_libraries=(${system_libraries})\n")
  foreach(library IN LISTS DACFG_SYSTEM_LIBRARIES)
    list(JOIN DACFG_SYSTEM_LIBRARY_${library} " " headers)
    list(JOIN DACFG_LIBRARY_LAYERS_${library} " " layers)
    dacfg_quoted("${headers}" headers)
    dacfg_quoted("${layers}" layers)
    dacfg_quoted("${DACFG_LIBRARY_QUOTED_ROWS_${library}}" rows)
    string(APPEND rules "library_headers_${library}=${headers}\n"
      "library_layers_${library}=${layers}\nlibrary_rows_${library}=${rows}\n")
  endforeach()
  set(rules_file ${PROJECT_BINARY_DIR}/layers/${target}.rules)
  file(CONFIGURE OUTPUT ${rules_file} CONTENT "${rules}" @ONLY)
  set(check ${PROJECT_SOURCE_DIR}/cmake/check_opened_headers.sh)
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${DACFG_BASH} ${check} ${rules_file}
    ${CMAKE_CXX_COMPILER_LAUNCHER})
  # A change of the rules or of the check compiles the target again, so
  # that every object is checked as the table now stands.
  get_target_property(sources ${target} SOURCES)
  set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${rules_file} ${check})
endfunction()

# dacfg_layer_headers(TARGET LAYER [EXTRA...]): TARGET is LAYER's library or
# its tests; it sees LAYER, what LAYER may use, and EXTRA.
function(dacfg_layer_headers target layer)
  dacfg_layer_closure(${layer} layers)
  dacfg_include_tree(${target} LAYER ${layer} ${layers} ${ARGN})
endfunction()

# dacfg_layer_alone(LAYER): every header of src/LAYER/ compiled alone, in
# LAYER's tree and under its check (dacfg_<LAYER>_headers), so that a header
# that reaches above its layer fails though no file of its layer includes it.
function(dacfg_layer_alone layer)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/src/${layer}/*.hpp)
  if(NOT headers)
    return()
  endif()
  set(sources "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "^src/" "" included ${header})
    set(source ${PROJECT_BINARY_DIR}/layers/headers/${header}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${included}\"\n" @ONLY)
    list(APPEND sources ${source})
  endforeach()
  add_library(dacfg_${layer}_headers OBJECT ${sources})
  dacfg_layer_headers(dacfg_${layer}_headers ${layer})
  # Only the preprocessor and the parser matter here.
  target_compile_options(dacfg_${layer}_headers PRIVATE ${DACFG_WARNINGS} -O0 -g0)
endfunction()

# dacfg_refuse_unbuilt_tests(): the configure step stops on a C++ file of
# tests/ that no target builds (a test of a layer not named *_test.cpp, or in
# a folder that is no layer's), rather than leave it out in silence.
# tests/layers/ holds the faults the layer check's tests plant.
function(dacfg_refuse_unbuilt_tests)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/tests/*.cpp)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  set(built "")
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} NORMALIZE)
        file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
        list(APPEND built ${source})
      endif()
    endforeach()
  endforeach()
  set(unbuilt "")
  foreach(file IN LISTS files)
    if(file MATCHES "^tests/layers/")
      continue()
    elseif(file MATCHES "^tests/(e2e|fault)/" AND NOT DACFG_E2E)
      continue()
    elseif(NOT file IN_LIST built)
      list(APPEND unbuilt ${file})
    endif()
  endforeach()
  if(unbuilt)
    list(JOIN unbuilt ", " unbuilt)
    message(FATAL_ERROR "${unbuilt}: no target builds it. The tests of a layer are "
      "tests/<layer>/<name>_test.cpp, for a layer of cmake/layers.cmake "
      "(CONTRIBUTING.md: Tests)")
  endif()
endfunction()
