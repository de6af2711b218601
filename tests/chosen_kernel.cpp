// chosen_kernel: names the set of print pass loops that this process chose,
// as kernel_choice_test.sh reads it under each GLIBC_TUNABLES.

#include "print_pass/kernels.h"

#include <cstdio>

int main() {
    return std::puts(print_pass::chosen().name) < 0;
}
