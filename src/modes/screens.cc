#include "modes/screens.h"

#include <string_view>

namespace verinum {

namespace {

constexpr std::string_view kHelpFirstPage =
    "\nVerinum v.1.1"
    "\n\nChecks various identification numbers for its validity."
    "\nUsage: verinum [options] number..."
    "\n\nOptions:\n"
    "-help         Displays this screen.\n"
    "-version      Displays the version and license information.\n"
    "-imei         Checks an IMEI number for its validity (15 digits).\n"
    "-issn         Checks an ISSN number for its validity (8 digits).\n"
    "-bankcrd      Checks a bank card number (Credit, Debit or other bank cards).\n"
    "-routing      Checks a Bank Routing number (9 digits).\n"
    "-isbn10       Checks an ISBN (10 digits).\n"
    "-isbn13       Checks an ISBN (13 digits).\n"
    "-upc          Checks a UPC number (12 digits).\n"
    "-ean          Checks an EAN number (13 digits).\n"
    "-uspsmo       Checks a USPS money order number (12 digits).\n"
    "-createMod10  Generates a valid number verified with mod10 algorithm.\n"
    "-version      Displays the version.\n"
    "-i            Reads the input from a file. Input file in Number,Type format.\n"
    "              Ex: 5487934592459432,bankcrd. One entry per line.\n"
    "-o            Puts the output into a file.\n\n"
    "Example: verinum -imei 355340045855879\n"
    "         verinum -isbn13 9780070635463 -o output.txt\n"
    "         verinum -i input.txt -o output.txt\n"
    "Press any key to continue...";

constexpr std::string_view kHelpSecondPage =
    "\n\nGenerating a number verified with mod10 algorithm\n\n"
    "Example : verinum -createNumMod10 5497*3922*29*23*\n\n"
    "\n\nOptions for input file:\n\n"
    "imei    - IMEI (15 digits)\n"
    "issn    - ISSN (8 digits)\n"
    "upc     - UPC (12 digits)\n"
    "ean     - EAN (13 digits)\n"
    "uspsmo  - USPS Money order\n"
    "isbn10  - ISBN (10 digits)\n"
    "isbn13  - ISBN (13 digits)\n"
    "routing - ROUTING NUMBER\n"
    "bankcrd - BANK CARD\n\n"
    "Sample Input file:\n\n"
    "5434872912349929,bankcrd\n"
    "9781234582345,isbn13\n"
    "0718345291,isbn10\n"
    "335423492918472,imei\n\n"
    "For any queries or suggestion, please email at verinum@example.org.\n\n";

constexpr std::string_view kVersionScreen =
    "\nVerinum v.1.1\n"
    "\nVersion : 1.1"
    "\nAuthor  : The Verinum authors"
    "\nEmail   : verinum@example.org"
    "\n\nCopyright (c) 2026 The Verinum authors"
    "\nLicense  - MIT: https://opensource.org/licenses/MIT"
    "\n";

}  // namespace

void usage(Output& console, KeySource& keys) {
  console.write(kHelpFirstPage);
  // At end of input the second page follows all the same.
  keys.readKey(console);
  console.write(kHelpSecondPage);
}

void version(Output& console) { console.write(kVersionScreen); }

}  // namespace verinum
