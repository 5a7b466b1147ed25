/* Started by the process tests: writes each of its arguments after the first, one per line, into the
 * file that the first names, so the tests can see exactly what arrived. */
#include <stdio.h>

int main(int argc, char** argv) {
    FILE* file;
    int k;
    if (argc < 2 || (file = fopen(argv[1], "wb")) == NULL) return 1;
    for (k = 2; k < argc; ++k)
        fprintf(file, "%s\n", argv[k]);
    return fclose(file) == 0 ? 0 : 1;
}
