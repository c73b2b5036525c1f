// Stands in for a test program for the test launcher's tests: silent-once <marker> ends with 1
// without writing a byte the first time (when <marker> doesn't exist yet, which it then makes),
// as a start that Wine failed does, and writes a line and ends with 0 the next time;
// silent-always <marker> always ends so; loud-failure <marker> writes a line and ends with 1,
// as a test program whose test failed does.
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* mode = argv[1];
    FILE* marker = fopen(argv[2], "r");
    const int first = marker == NULL;
    if (marker) fclose(marker);
    marker = fopen(argv[2], "w");
    if (marker) fclose(marker);
    if (strcmp(mode, "loud-failure") == 0) {
        puts("[  FAILED  ] a test");
        return 1;
    }
    if (strcmp(mode, "silent-always") == 0 || (strcmp(mode, "silent-once") == 0 && first)) {
        return 1;
    }
    puts("[  PASSED  ] 1 test.");
    return 0;
}
