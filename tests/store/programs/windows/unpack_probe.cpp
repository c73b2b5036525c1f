// Stands in for what the Windows Store runs to unpack a download, and writes down how it was
// run. As 7-Zip's extractor ("x" first, then "-o<folder>" and the archive last) it reads the
// archive's lines after the first (the 7z signature that makes the file a .7z), each a path, and
// puts a copy of itself at each path in the folder. As a
// self-extracting download ("-y", then "-o<folder>") it puts a copy of itself at
// Emu-1.0\emu.exe. Either way args.txt beside the first copy holds its arguments, one a line.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool copySelfTo(const std::string& self, const std::string& target) {
    for (size_t at = target.find_first_of("\\/", 3); at != std::string::npos;
         at = target.find_first_of("\\/", at + 1)) {
        CreateDirectoryA(target.substr(0, at).c_str(), nullptr);
    }
    return CopyFileA(self.c_str(), target.c_str(), FALSE) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string folder;
    for (const std::string& arg : args) {
        if (arg.compare(0, 2, "-o") == 0) folder = arg.substr(2);
    }
    if (folder.empty()) return 2;
    char self[MAX_PATH];
    if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) return 3;
    std::vector<std::string> paths;
    if (!args.empty() && args[0] == "x") {
        std::ifstream archive(args.back(), std::ios::binary);
        std::string line;
        std::getline(archive, line);
        while (std::getline(archive, line)) {
            if (!line.empty()) paths.push_back(line);
        }
        if (paths.empty()) return 4;
    } else {
        paths.push_back("Emu-1.0\\emu.exe");
    }
    for (const std::string& path : paths) {
        if (!copySelfTo(self, folder + "\\" + path)) return 5;
    }
    const std::string first = folder + "\\" + paths[0];
    std::ofstream record(first.substr(0, first.find_last_of('\\') + 1) + "args.txt",
                         std::ios::binary);
    for (const std::string& arg : args) record << arg << "\n";
    return record.good() ? 0 : 6;
}
