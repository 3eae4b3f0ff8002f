// SPDX-License-Identifier: MIT
#include "screens/doc_pages.hpp"

#include "console/pc_colours.hpp"

namespace dacfg {

namespace {

// A line whose first visible character stands in column `column`.
DocLine At(int column, const Text& text) {
  // The three brace levels build the DocLine, its vector of runs and a single DocRun. Columns
  // count from 1, so At(4, text) puts 3 blanks in front and At(1, text) none. The blanks belong to
  // the same run as the text.
  return {{{Join(Spaces(column - 1), text), colour::kLightCyan}}};
}
// Text that brings its own leading blanks passes through here too: File, Option and Chart count
// their columns from 1 and hand over the finished row.
DocLine Line(const Text& text) { return At(1, text); }
// A line without runs still takes up a row, because PrintBodyLine prints an empty line for it.
DocLine Empty() { return {}; }

// Pads text with blanks to width characters.
Text Padded(const Text& text, int width) { return Join(text, Spaces(width - TextLength(text))); }

// A package file: the name from column 7, the description from column 22.
DocLine File(const Text& name, const Text& description) {
  // 6 blanks and a name field of 15 characters fill columns 1 to 21. PORTGEN.EXE has 11 characters
  // and gets 4 blanks. A name of more than 15 characters would give Padded a negative number of
  // blanks, and one of exactly 15 would touch the description.
  return Line(Join(Spaces(6), Padded(name, 15), description));
}

// A command-line option: the option from column 6, "- " in columns 20 and
// 21, the explanation from column 22.
DocLine Option(const Text& option, const Text& explanation) {
  // 5 blanks, an option field of 14 characters and the 2 of the dash make 21. LOCKED:xxxxx has 12
  // characters and is padded with 2 blanks; an option may have 14 at most. A change to one of
  // these widths must be matched by the column in More, or the continued explanation no longer
  // lines up.
  return Line(Join(Spaces(5), Padded(option, 14), "- ", explanation));
}

// The explanation of an option running on, from column 22.
DocLine More(const Text& explanation) { return At(22, explanation); }

// A chart row: the port from port_column, the IRQ in column 34 and the
// address from column 42 (the header row uses 17, 32 and 40).
DocLine Chart(int port_column, const Text& port, int irq_column, const Text& irq,
              int address_column, const Text& address) {
  // The row grows from left to right and the later padding counts from column 1, so the blanks in
  // front of the port must already be part of it. For port 1 in column 20 these are 19 blanks, and
  // the row is then 20 characters long.
  Text row = Join(Spaces(port_column - 1), port);
  // Padding to one less than the column lets the next field start exactly there: with irq_column
  // 34 the 20 characters grow to 33 and the IRQ becomes the 34th. The columns must ascend and
  // leave room for the field before, or the row would already be longer than the width asked for.
  row = Join(Padded(row, irq_column - 1), irq);
  // A row with a one-digit IRQ is 34 characters long here and grows to 41, so the address starts
  // in column 42.
  row = Join(Padded(row, address_column - 1), address);
  return Line(row);
}
// The three characters of 5-8 start a column earlier and fill columns 19 to 21, so their middle
// stands under the single digits in column 20. The test is for this exact text; another range
// would start in column 20.
DocLine Port(const Text& port, const Text& irq, const Text& address) {
  return Chart(port == "5-8" ? 19 : 20, port, 34, irq, 42, address);
}
// The captions are wider than the values and start further left. IRQ fills columns 32 to 34, its
// last letter over the digit; Address fills 40 to 46 and ends where a five-character address such
// as &H3F8 ends.
DocLine ChartHeader() { return Chart(17, "Com port", 32, "IRQ", 40, "Address"); }

// DocViewer walks the vector from the front, so the order here is the order of display: element 0
// is page 2 and element 14 is page 16. Line n of a page lands on row 9 + n. The limit of 13 lines
// is kept by the data alone, so count the lines when adding one.
std::vector<DocPage> BuildPages() {
  // Shared by pages 9 to 15, so their headings stay alike. It has 32 characters, within the 36
  // that DocPage allows.
  const Text setup_more = "[ DIAL-ATLAS SETUP ] (Continued)";
  // Heading of pages 4 and 5. At 36 characters it takes up the whole length DocPage allows.
  const Text license_more = "[ LICENSE & DISCLAIMER ] (Continued)";
  // The helpers give lines of one colour, so the last line of page 5 spells out its two runs. The
  // second begins with a blank because runs are printed without a gap: 23 characters in light
  // cyan, then yellow from column 24. The rules under titles are sized by hand: on page 14 the
  // title spans columns 8 to 34 and the 28 signs columns 7 to 34, so a changed title needs a new
  // count.
  return {
      // Page 2
      {"[ FEATURES ]",
       {
           Line("- Compact Listing"),
           Line("- Expanded Listing"),
           Line("- Downloadable List"),
           Line("- Upload/View ANSI advertisements"),
           Line("- Multi-Node Support"),
           Line("- Extensive Search "),
           Line("- Compatible with MOST BBS software"),
           Line("- Delete/Modify Security check"),
           Line("- Definable external protocols (Upload/Download)"),
           Line("- Lables boards as Family, Adult Areas, Adults Only "),
           Line("- Easy setup/config program"),
       }},
      // Page 3
      {"[ LICENSE & DISCLAIMER ]",
       {
           Line("Dial-Atlas and all of its files are copyrighted material"),
           Line("of Vondrelix Development. You may use this program only"),
           Line("under the terms of this license."),
           Empty(),
           Line("You may copy the Dial-Atlas archive and pass it on to"),
           Line("others, but only free of charge and only in its original"),
           Line("form. No file in the archive may be changed, and no file"),
           Line("may be added to it or removed from it."),
       }},
      // Page 4
      {license_more,
       {
           Line("This software is provided \"AS IS\", without warranty of"),
           Line("any kind, either expressed or implied, including but not"),
           Line("limited to the implied warranties of merchantability and"),
           Line("fitness for a particular purpose. The entire risk as to"),
           Line("the quality and performance of the program is with you."),
           Empty(),
           Line("In no event shall the author be liable for any damages,"),
           Line("including lost profits, lost data or any other damage,"),
           Line("arising out of the use of or the inability to use this"),
           Line("program, even if the author has been advised of the"),
           Line("possibility of such damages."),
       }},
      // Page 5: row 17 ends in a yellow exclamation.
      {license_more,
       {
           Line("The author is under no obligation to provide updates,"),
           Line("later versions or support of any kind for this program."),
           Empty(),
           Line("By using Dial-Atlas you agree to all the terms of this"),
           Line("license and disclaimer, and you release the author from"),
           Line("all liability for its use. If you do not agree with"),
           Line("these terms, do not use this program and remove it"),
           {{{"from your system today.", colour::kLightCyan},
             {" Enjoy using Dial-Atlas, SysOp! ", colour::kYellow}}},
       }},
      // Page 6
      {"[ FILES INCLUDED ]",
       {
           At(4, "The Dial-Atlas package consists of the following files."),
           Empty(),
           File("DIALAT.EXE", "The Main Executable Program."),
           Empty(),
           File("BOOTH.EXE", "Function Module (Do not Run from command line)"),
           Empty(),
           File("LOCATR.EXE", "Function Module (Do not run from command line)"),
           Empty(),
           File("DACFG.EXE", "Configuration util. for Dial Atlas (Use this FIRST)"),
           Empty(),
           File("DIALAT.BAT", "Batch File to run Dial-Atlas (MUST REMAIN DIALAT.BAT)"),
       }},
      // Page 7
      {"[ FILES INCLUDED ] (Continued)",
       {
           File("PORTGEN.EXE", "Node information generator"),
       }},
      // Page 8
      {"[ DIAL-ATLAS SETUP ]",
       {
           At(4, "Dial-Atlas is rather simple to setup just follow the list...."),
           Empty(),
           At(6, "1) Run DACFG.EXE (Setup util)"),
           Empty(),
           At(6, "2) Edit Batchfile (**MUST** Remain DIALAT.BAT)"),
           Empty(),
           At(6, "3) Setup BBS to accept door"),
           Empty(),
           Line("When editing the batch file make sure to only change the "),
           Line("path statements DO NOT erase the TEMP.BAT call or any of the  "),
           Line("labels or Dial-Atlas will not function right."),
       }},
      // Page 9. Its thirteenth line stands on row 22, where the prompt box
      // covers it; the rows stay as they are (page 10 has no row to spare
      // either), and the covered hint is repeated on page 10, row 12.
      {setup_more,
       {
           At(9, "Command Line Options"),
           At(9, RepeatChar(20, '-')),
           At(8, "Dial Atlas has a few command line options"),
           Empty(),
           Option("LOCKED:xxxxx", "Forces Dial Atlas to lock the modem at the"),
           More("speed given."),
           Option("LOCAL", "Forces Dial Atlas to run in local mode. This"),
           More("is really meant for testing purposes, but it"),
           More("still reads the configuration file, but doesn't"),
           More("read the bbs interface file."),
           Option("IRQ=n", "Lets you change the IRQ used for the com port"),
           More("specified in the bbs interface file."),
           More("(See below for more information)"),
       }},
      // Page 10. Its thirteenth line, on row 22, is covered by the prompt box
      // as on page 9; it repeats the pattern of row 20 ("with COM 1 active").
      {setup_more,
       {
           Option("ADDR=&Hnnnn", "Lets you change the address used for the com"),
           More("port specified in the bbs interface file."),
           More("(See below for more information)"),
           Option("PS2", "Forces the PS/2 IRQs and addresses if a PS/2"),
           More("isn't detected (Normally it is, but you can't"),
           More("always tell!)"),
           Option("RBBS", "Forces Dial Atlas into RBBS/QBBS/RA mode"),
           Option("WILDCAT", "Forces Dial Atlas into Wildcat 2.0 mode"),
           Option("DOORSYS", "Forces Dial Atlas into 31-52 Line DOOR.SYS mode"),
           Option("PCB121", "Forces Dial Atlas into PCBoard 11.8/12.x mode"),
           More("with COM 1 active"),
           Option("PCB122", "Forces Dial Atlas into PCBoard 11.8/12.x mode"),
           More("with COM 2 active"),
       }},
      // Page 11
      {setup_more,
       {
           Option("PCB14", "(DEFAULT) Forces Dial Atlas into PCBoard 14.x"),
           More("mode"),
           Empty(),
           Line("When you use the IRQ or the ADDR option, you must include"),
           Line("the other. You can't use just the IRQ and not the ADDR,  "),
           Line("and you can't use just the ADDR and not the IRQ. Here's a"),
           Line("chart with the STANDARD IRQs and addresses for the PS/2s "),
           Line("and IBM PCs:"),
       }},
      // Page 12
      {setup_more,
       {
           At(28, "Non PS / 2"),
           ChartHeader(),
           Port("1", "4", "&H3F8"),
           Port("2", "3", "&H2F8"),
           Port("3", "4", "&H3E8"),
           Port("4", "3", "&H2E8"),
           Port("5-8", "4", "&H3F8"),
       }},
      // Page 13
      {setup_more,
       {
           At(33, "PS/2"),
           ChartHeader(),
           Port("1", "4", "&H3F8"),
           Port("2", "3", "&H2F8"),
           Port("3", "3", "&H3220"),
           Port("4", "3", "&H3228"),
           Port("5", "3", "&H4220"),
           Port("6", "3", "&H4228"),
           Port("7", "3", "&H5220"),
           Port("8", "3", "&H5228"),
       }},
      // Page 14
      {setup_more,
       {
           At(8, "Upload/Download Batch files"),
           At(7, RepeatChar(28, '=')),
           Line("Dial-Atlas is one of the FEW BBS listing programs that   "),
           Line("have the Upload download feature available,  However you "),
           Line("are required to use an external transfer protocol(Which is"),
           Line("not included)"),
           Empty(),
           Line("The correct node protocal batch files are selected & written"),
           Line("at startup using the info stored in node setup."),
       }},
      // Page 15
      {setup_more,
       {
           At(8, "PORTGEN.EXE must be run before the initial startup "),
           Empty(),
           At(8, "Single Node command line"),
           At(8, "PORTGEN.EXE 1"),
           Empty(),
           At(8, "Multinode command line"),
           At(8, "PORTGEN.EXE %1 (BBS MUST PASS NODE NUMBER)"),
           Empty(),
           At(23, "Dial-Atlas supports up to 255 nodes"),
       }},
      // Page 16, the last
      {"[ EDIT/DELETE SECURITY ]",
       {
           Line("The Edit and Delete functions are security monitored,  Only"),
           Line("the user that posted the ad and the SysOp of the BBS Dial"),
           Line("-Atlas is running on can edit OR delete; entries."),
       }},
  };
}

}  // namespace

const std::vector<DocPage>& DocPages() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // while a caller loops over it. The language guarantees that this initialisation runs once, even
  // if threads make the first call together.
  static const std::vector<DocPage> kPages = BuildPages();
  return kPages;
}

}  // namespace dacfg
