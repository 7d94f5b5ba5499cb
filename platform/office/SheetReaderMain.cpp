#include "platform/office/SheetReaderProcess.h"

// zongpu-sheet-reader <file>: reads a spreadsheet for the import window,
// apart from the program, and answers on standard output.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 64;
    return office::runSheetReader(argv[1]);
}
