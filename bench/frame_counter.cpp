// SPDX-License-Identifier: MIT
// Preloaded into a program under measurement: counts its frames (glClear
// calls) in a file that the benchmark maps too. The program itself runs
// unchanged.
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<unsigned long long>* shared()
{
    static std::atomic<unsigned long long>* counter = [] {
        const char* path = std::getenv("PELK_FRAME_COUNTER");
        int fd = path ? open(path, O_RDWR) : -1;
        void* p = fd >= 0 ? mmap(nullptr, sizeof(unsigned long long), PROT_READ | PROT_WRITE,
                                 MAP_SHARED, fd, 0)
                          : MAP_FAILED;
        if (fd >= 0)
            close(fd);
        static std::atomic<unsigned long long> local{0};
        return p == MAP_FAILED ? &local : static_cast<std::atomic<unsigned long long>*>(p);
    }();
    return counter;
}

}  // namespace

extern "C" void glClear(GLbitfield mask)
{
    static auto next = reinterpret_cast<void (*)(GLbitfield)>(dlsym(RTLD_NEXT, "glClear"));
    next(mask);
    shared()->fetch_add(1, std::memory_order_relaxed);
}
