// Stands in for an emulator: records what it was started with into the file named by
// QX_PROBE_OUT ("arg:" lines, "cwd:" and "path:", in UTF-8), then exits with 0. It takes its
// arguments as UTF-16 (wmain), as an emulator that reads any file name does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* out = _wgetenv(L"QX_PROBE_OUT");
    if (!out) return 2;
    FILE* file = _wfopen(out, L"wb");
    if (!file) return 3;
    for (int i = 0; i < argc; ++i) std::fprintf(file, "arg:%s\n", utf8(argv[i]).c_str());
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::fprintf(file, "cwd:%s\n", utf8(folder).c_str());
    const wchar_t* path = _wgetenv(L"PATH");
    std::fprintf(file, "path:%s\n", path ? utf8(path).c_str() : "");
    std::fclose(file);
    return 0;
}
