#include "editor/ProgramEntry.h"

int main(int argc, char** argv)
{
    return editor::runMainProgram(argc, argv);
}
