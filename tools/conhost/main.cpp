// conhost: the engine core's console test host.
//
//   conhost [-width N] [-cat <name>]... [line]...
//
// In the working folder: loads "data\config.cfg" (a loose file, else the one
// inside "data\delver.dat"), initialises the console for a back buffer N
// pixels wide (640 by default), types each line into the console's editor
// and presses Enter (without lines on the command line they come from
// standard input, one per line), prints the console's text, saves
// "data\config.cfg" and prints each -cat file as the virtual file system
// reads it. The log goes to "log.txt".
//
// Output sections: "== console ==", "== saved ==", "== <name> (<size> bytes) ==".
// Exit codes: 0 success; 1 the config cannot be loaded; 2 it cannot be
// saved; 3 a -cat file is missing; 4 bad arguments.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "enginecore.h"
#include "logfile.h"
#include "vfs.h"

namespace {

const char CONFIG_PATH[] = "data\\config.cfg";
const int KEY_ENTER = 4;

struct Options
{
    int width = 640;
    std::vector<std::string> cats;
    std::vector<std::string> lines;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "-width" || arg == "-cat") && i + 1 >= argc) {
            fprintf(stderr, "conhost: %s needs a value\n", arg.c_str());
            return false;
        }
        if (arg == "-width")
            options.width = atoi(argv[++i]);
        else if (arg == "-cat")
            options.cats.push_back(argv[++i]);
        else
            options.lines.push_back(arg);
    }
    return true;
}

void ReadStandardInput(std::vector<std::string>& lines)
{
    char buffer[1024];
    while (fgets(buffer, sizeof(buffer), stdin)) {
        size_t n = strcspn(buffer, "\r\n");
        buffer[n] = 0;
        lines.push_back(buffer);
    }
}

// Types the line into the editor and presses Enter, as a player would.
void TypeLine(Console& console, const std::string& line)
{
    for (unsigned char c : line)
        console.OnKey(c);
    console.OnKey(KEY_ENTER);
}

void PrintBytes(const char* bytes, size_t size) { fwrite(bytes, 1, size, stdout); }

bool PrintFile(const std::string& name)
{
    char* data = VfsLoadFile(name.c_str());
    if (!data) {
        printf("== %s missing ==\n", name.c_str());
        return false;
    }
    unsigned size = VfsLastSize();
    printf("== %s (%u bytes) ==\n", name.c_str(), size);
    PrintBytes(data, size);
    if (size && data[size - 1] != '\n')
        printf("\n");
    VfsFreeFile(data);
    return true;
}

int Run(const Options& options)
{
    Console& console = *engineCore.consolePtr;
    if (!engineCore.LoadConfig(CONFIG_PATH)) {
        LogLine("Cannot open cfg: %s", CONFIG_PATH);
        printf("Cannot open cfg: %s\n", CONFIG_PATH);
        return 1;
    }
    console.Init(options.width, options.width * 3 / 4);
    std::vector<std::string> lines = options.lines;
    if (lines.empty())
        ReadStandardInput(lines);
    for (const std::string& line : lines)
        TypeLine(console, line);

    printf("== console ==\n");
    String text = console.GetText();
    PrintBytes(text.text(), (size_t)text.length());

    if (!engineCore.SaveConfig(CONFIG_PATH)) {
        printf("Cannot save cfg: %s\n", CONFIG_PATH);
        return 2;
    }
    printf("== saved ==\n");
    int result = 0;
    for (const std::string& name : options.cats)
        if (!PrintFile(name))
            result = 3;
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 4;
    std::unique_ptr<LogFile> log(new LogFile("log.txt"));
    logFilePtr = log.get();
    int result = Run(options);
    fflush(stdout);
    logFilePtr = nullptr;
    return result;
}
