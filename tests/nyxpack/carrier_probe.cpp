// A small program to carry a package: it must still start and end normally with the package
// appended to its file, as the self-carrying installer does.
#include <cstdio>

int main()
{
    std::puts("carrier probe ran");
    return 0;
}
