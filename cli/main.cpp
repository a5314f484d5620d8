// Entry of the console program.
#include <cstdio>

int main() {
    std::fputs("usage: zelkor_cli <command> [--flag value ...]\n", stderr);
    return 1;
}
