# SPDX-License-Identifier: MIT
# Who may use whom: the one table of the layers, read by the build.
#
# Each row names a folder of src/ (one folder, one library target named
# dacfg_<folder>) and the layers it uses directly; what those use it may use
# too. A target sees no src/ folder as a whole: it compiles against an
# include tree of its own in the build directory (layers/<name>/), holding a
# link for each folder it may use and for nothing else. An #include of a
# layer outside that set names a file the compiler cannot find, so the build
# fails at the include that goes the wrong way (LayerTable.* in the tests
# shows it on a planted include). The tests of a layer (tests/<folder>/)
# compile against the same set and tests/support/.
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
  "terminal  platform"
  "door      platform files"
  "tool      records"
  "app       program terminal door")

# Folders outside src/ that an include tree may hold, by the name an #include
# gives them: test helpers and the end-to-end harnesses.
set(DACFG_TREE_FOLDER_support ${PROJECT_SOURCE_DIR}/tests/support)
set(DACFG_TREE_FOLDER_e2e ${PROJECT_SOURCE_DIR}/tests/e2e)
set(DACFG_TREE_FOLDER_fault ${PROJECT_SOURCE_DIR}/tests/fault)

set(DACFG_LAYERS "")
foreach(row IN LISTS DACFG_LAYER_TABLE)
  string(REGEX REPLACE "[ ]+" ";" row "${row}")
  list(POP_FRONT row layer)
  list(APPEND DACFG_LAYERS ${layer})
  foreach(used IN LISTS row)
    if(NOT used IN_LIST DACFG_LAYERS)
      message(FATAL_ERROR "cmake/layers.cmake: ${layer} uses ${used}, which is not a row above it")
    endif()
  endforeach()
  set(DACFG_USES_${layer} ${row})
  set(DACFG_TREE_FOLDER_${layer} ${PROJECT_SOURCE_DIR}/src/${layer})
endforeach()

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

# dacfg_include_tree(TARGET NAME...): TARGET compiles against a tree holding
# exactly the folders NAME... (layers, or the test folders above).
function(dacfg_include_tree target)
  set(tree ${PROJECT_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  foreach(name IN LISTS ARGN)
    if(NOT DEFINED DACFG_TREE_FOLDER_${name})
      message(FATAL_ERROR "cmake/layers.cmake: no folder is called ${name}")
    endif()
    file(CREATE_LINK ${DACFG_TREE_FOLDER_${name}} ${tree}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${tree})
endfunction()

# dacfg_layer_headers(TARGET LAYER [EXTRA...]): TARGET is LAYER's library or
# its tests; it sees LAYER, what LAYER may use, and EXTRA.
function(dacfg_layer_headers target layer)
  dacfg_layer_closure(${layer} layers)
  dacfg_include_tree(${target} ${layers} ${ARGN})
endfunction()

# No #include may leave its tree by a relative path ("../console/...").
function(dacfg_refuse_relative_includes)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.hpp
    ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.hpp
    ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.hpp
    ${PROJECT_SOURCE_DIR}/fuzz/*.cpp ${PROJECT_SOURCE_DIR}/fuzz/*.hpp
    ${PROJECT_SOURCE_DIR}/tools/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
    if(lines)
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
      message(FATAL_ERROR "${name}: an #include goes up a folder (${lines}); "
        "name the layer's folder instead (cmake/layers.cmake)")
    endif()
  endforeach()
endfunction()
