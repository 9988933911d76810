#include <cstdio>
int main() {
    std::fprintf(stderr, "kvfd: not built yet\n");
    return 1;
}
