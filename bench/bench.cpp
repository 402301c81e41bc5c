// SPDX-License-Identifier: MIT
// Runs the viewer and its baselines in turn on one private Xvfb and
// reports the medians: frames per second, CPU time per frame, time from
// start to the first frame on screen, peak resident memory; and, for the
// viewer, how long a burst of 3,000 pointer moves takes to be echoed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/xserver.h"
#include "support/xwindow.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double fps = 0, cpuMsPerFrame = 0, firstFrameMs = 0, peakMiB = 0, burstMs = -1;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool isWhite(Display* dpy, Window w)
{
    XImage* image = XGetImage(dpy, w, 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (p & 0xffffff) == 0xffffff;
}

// User plus system time of a whole process, all its threads, in seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

Sample measure(const std::string& program, bool burst, Display* dpy, const std::string& display,
               const std::string& counterLib, double windowSeconds)
{
    Sample s;
    char path[] = "/tmp/pelk-frames-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || ftruncate(fd, sizeof(unsigned long long)) != 0)
        return s;
    auto* frames = static_cast<std::atomic<unsigned long long>*>(
        mmap(nullptr, sizeof(unsigned long long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);

    auto start = Clock::now();
    Child child = spawn({program}, {"DISPLAY=" + display, "LD_PRELOAD=" + counterLib,
                                    "PELK_FRAME_COUNTER=" + std::string(path)});
    fcntl(child.out, F_SETFL, O_NONBLOCK);

    // The first frame on screen: the window shows its white clear colour.
    Window w = 0;
    while (seconds(Clock::now() - start) < 20) {
        if (!w)
            w = findWindowByName(dpy, DefaultRootWindow(dpy), "01~ Pelk Viewer");
        if (w && isWhite(dpy, w))
            break;
        pause(1);
    }
    s.firstFrameMs = seconds(Clock::now() - start) * 1000;

    pause(500);  // warm up
    unsigned long long f0 = frames->load();
    double c0 = cpuSeconds(child.pid);
    auto t0 = Clock::now();
    pause(int(windowSeconds * 1000));
    unsigned long long f1 = frames->load();
    double c1 = cpuSeconds(child.pid);
    double elapsed = seconds(Clock::now() - t0);
    s.fps = double(f1 - f0) / elapsed;
    s.cpuMsPerFrame = f1 > f0 ? (c1 - c0) * 1000 / double(f1 - f0) : 0;

    if (burst) {
        char drain[65536];
        while (read(child.out, drain, sizeof drain) > 0) {
        }
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), 400, 100, CurrentTime);  // outside
        XSync(dpy, False);
        auto b0 = Clock::now();
        for (int i = 0; i < 3000; ++i)
            XTestFakeMotionEvent(dpy, DefaultScreen(dpy), 510 + i % 500,
                                 210 + (i / 500) * 60 + i % 7, CurrentTime);
        XFlush(dpy);
        int lines = 0;
        std::string tail;
        while (lines < 3000 && seconds(Clock::now() - b0) < 30) {
            pollfd p{child.out, POLLIN, 0};
            poll(&p, 1, 100);
            ssize_t n = read(child.out, drain, sizeof drain);
            for (ssize_t i = 0; i < n; ++i)
                lines += drain[i] == '\n';
        }
        if (lines >= 3000)
            s.burstMs = seconds(Clock::now() - b0) * 1000;
    }

    kill(child.pid, SIGTERM);
    int status;
    rusage usage{};
    wait4(child.pid, &status, 0, &usage);
    s.peakMiB = double(usage.ru_maxrss) / 1024;
    close(child.out);
    close(child.err);
    munmap(frames, sizeof(unsigned long long));
    unlink(path);
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: " << argv[0]
                  << " FRAME_COUNTER.so VIEWER PLAIN_LOOP CLEAR_LOOP [RUNS] [SECONDS]\n";
        return 2;
    }
    const std::string counterLib = argv[1];
    const std::vector<std::pair<std::string, std::string>> programs{
        {"viewer", argv[2]}, {"plain loop", argv[3]}, {"clear loop", argv[4]}};
    const int runs = argc > 5 ? std::atoi(argv[5]) : 5;
    const double windowSeconds = argc > 6 ? std::atof(argv[6]) : 3.0;

    XServer server;
    if (server.display().empty()) {
        std::cerr << "Xvfb did not start\n";
        return 1;
    }
    Display* dpy = XOpenDisplay(server.display().c_str());
    if (!dpy) {
        std::cerr << "cannot open " << server.display() << "\n";
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);

    std::map<std::string, std::vector<Sample>> samples;
    for (int r = 0; r < runs; ++r) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const auto& [name, path] = programs[(k + std::size_t(r)) % programs.size()];
            Sample s = measure(path, name == "viewer", dpy, server.display(), counterLib,
                               windowSeconds);
            samples[name].push_back(s);
            std::fprintf(stderr, "run %d %-10s %8.1f fps %7.3f ms CPU/frame %7.1f ms to first frame %6.1f MiB\n",
                         r + 1, name.c_str(), s.fps, s.cpuMsPerFrame, s.firstFrameMs, s.peakMiB);
        }
    }
    XCloseDisplay(dpy);

    auto med = [&samples](const std::string& name, double Sample::*field) {
        std::vector<double> v;
        for (const Sample& s : samples[name])
            v.push_back(s.*field);
        return median(v);
    };
    const struct {
        const char* label;
        double Sample::*field;
        const char* format;
    } rows[] = {{"frames per second", &Sample::fps, "%12.1f"},
                {"CPU ms per frame", &Sample::cpuMsPerFrame, "%12.3f"},
                {"ms to first frame", &Sample::firstFrameMs, "%12.1f"},
                {"peak RSS (MiB)", &Sample::peakMiB, "%12.1f"}};
    std::printf("medians of %d runs, %.1f s each, 600x560 single-buffered, on %s\n\n", runs,
                windowSeconds, "Xvfb");
    std::printf("%-20s%12s%12s%12s%14s%14s\n", "", "viewer", "plain loop", "clear loop",
                "viewer/plain", "viewer/clear");
    for (const auto& row : rows) {
        double v = med("viewer", row.field), p = med("plain loop", row.field),
               c = med("clear loop", row.field);
        std::printf("%-20s", row.label);
        std::printf(row.format, v);
        std::printf(row.format, p);
        std::printf(row.format, c);
        std::printf("%14.3f%14.3f\n", p ? v / p : 0, c ? v / c : 0);
    }
    double burst = med("viewer", &Sample::burstMs);
    std::printf("\n3000 pointer moves echoed in %.1f ms (median)\n", burst);

    const double fpsRatio = med("viewer", &Sample::fps) / med("plain loop", &Sample::fps);
    const double memRatio = med("viewer", &Sample::peakMiB) / med("plain loop", &Sample::peakMiB);
    const double startRatio =
        med("viewer", &Sample::firstFrameMs) / med("plain loop", &Sample::firstFrameMs);
    std::printf("\ntargets: frame rate >= 0.97 of plain: %.3f %s; peak memory <= 1.02: %.3f %s; "
                "first frame <= 1.05: %.3f %s; burst < 1000 ms: %.1f %s\n",
                fpsRatio, fpsRatio >= 0.97 ? "met" : "MISSED", memRatio,
                memRatio <= 1.02 ? "met" : "MISSED", startRatio,
                startRatio <= 1.05 ? "met" : "MISSED", burst,
                burst >= 0 && burst < 1000 ? "met" : "MISSED");
    return 0;
}
