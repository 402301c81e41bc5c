// SPDX-License-Identifier: MIT
// Runs the viewer and its baselines in turn on one private Xvfb and
// compares them: frames per second, CPU time per frame, time from start to
// the first frame on screen, peak resident memory; and, for the viewer, how
// long a burst of 3,000 pointer moves takes to be echoed.
//
// On a shared machine two runs of the same program differ by a quarter, so
// a ratio of two single runs says little. Each round runs the viewer between
// the two baselines (plain, viewer, clear; then clear, viewer, plain), so
// that each ratio is taken from back-to-back runs; the report gives the
// median of those per-round ratios with a 95 % bootstrap interval.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/timing.h"
#include "support/xserver.h"
#include "support/xwindow.h"

namespace {

using timing::Clock;
using timing::pause;
using timing::waitUntil;

struct Sample {
    double fps = 0, cpuMsPerFrame = 0, firstFrameMs = 0, peakMiB = 0, burstMs = -1;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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

// Time from start to the first frame on screen: the window shows its white
// clear colour.
double firstFrameMs(Display* dpy, Clock::time_point start)
{
    Window w = 0;
    waitUntil(
        [&] {
            if (!w)
                w = findWindowByName(dpy, DefaultRootWindow(dpy), "01~ Pelk Viewer");
            return w && isWhite(dpy, w);
        },
        20000, 1);
    return seconds(Clock::now() - start) * 1000;
}

// Frames per second and CPU time per frame over windowSeconds, after a warm-up.
void measureFrames(const std::atomic<unsigned long long>* frames, pid_t pid, double windowSeconds,
                   Sample& s)
{
    pause(500);
    const unsigned long long f0 = frames->load();
    const double c0 = cpuSeconds(pid);
    const auto t0 = Clock::now();
    pause(int(windowSeconds * 1000));
    const unsigned long long f1 = frames->load();
    const double c1 = cpuSeconds(pid);
    s.fps = double(f1 - f0) / seconds(Clock::now() - t0);
    s.cpuMsPerFrame = f1 > f0 ? (c1 - c0) * 1000 / double(f1 - f0) : 0;
}

// How long 3,000 pointer moves over the window take to be echoed; -1 if
// they are not within 30 s.
double burstMs(Display* dpy, int out)
{
    char drain[65536];
    while (read(out, drain, sizeof drain) > 0) {
    }
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), 400, 100, CurrentTime);  // outside
    XSync(dpy, False);
    const auto b0 = Clock::now();
    for (int i = 0; i < 3000; ++i)
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), 510 + i % 500, 210 + (i / 500) * 60 + i % 7,
                             CurrentTime);
    XFlush(dpy);
    int lines = 0;
    // poll() waits between the reads.
    const bool echoed = waitUntil(
        [&] {
            pollfd p{out, POLLIN, 0};
            poll(&p, 1, 100);
            const ssize_t n = read(out, drain, sizeof drain);
            for (ssize_t i = 0; i < n; ++i)
                lines += drain[i] == '\n';
            return lines >= 3000;
        },
        30000, 0);
    return echoed ? seconds(Clock::now() - b0) * 1000 : -1;
}

// One run of a program with the frame counter preloaded, counting into a
// shared file: its first frame, its frame rate, for the viewer the burst,
// and its peak memory once it is ended.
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

    const auto start = Clock::now();
    Child child = spawn({program}, {"DISPLAY=" + display, "LD_PRELOAD=" + counterLib,
                                    "PELK_FRAME_COUNTER=" + std::string(path)});
    fcntl(child.out, F_SETFL, O_NONBLOCK);
    s.firstFrameMs = firstFrameMs(dpy, start);
    measureFrames(frames, child.pid, windowSeconds, s);
    if (burst)
        s.burstMs = burstMs(dpy, child.out);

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
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Interval {
    double median, low, high;
};

// The median and its 95 % percentile-bootstrap interval. The seed is fixed,
// so the same samples always give the same interval.
Interval bootstrap(const std::vector<double>& v)
{
    Interval result{median(v), 0, 0};
    if (v.size() < 2) {
        result.low = result.high = result.median;
        return result;
    }
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, v.size() - 1);
    std::vector<double> medians, resample(v.size());
    const int resamples = 10000;
    medians.reserve(resamples);
    for (int i = 0; i < resamples; ++i) {
        for (double& x : resample)
            x = v[pick(random)];
        medians.push_back(median(resample));
    }
    std::sort(medians.begin(), medians.end());
    result.low = medians[std::size_t(resamples * 0.025)];
    result.high = medians[std::size_t(resamples * 0.975) - 1];
    return result;
}

using Samples = std::map<std::string, std::vector<Sample>>;
using Programs = std::vector<std::pair<std::string, std::string>>;  // name, path

// Each round runs the viewer (programs[0]) between the two baselines: plain,
// viewer, clear; then clear, viewer, plain; and so on.
Samples runRounds(const Programs& programs, int runs, Display* dpy, const std::string& display,
                  const std::string& counterLib, double windowSeconds)
{
    Samples samples;
    for (int r = 0; r < runs; ++r) {
        const std::size_t order[2][3] = {{1, 0, 2}, {2, 0, 1}};
        for (std::size_t k : order[r % 2]) {
            const auto& [name, path] = programs[k];
            Sample s = measure(path, k == 0, dpy, display, counterLib, windowSeconds);
            samples[name].push_back(s);
            std::fprintf(stderr,
                         "round %d %-10s %8.1f fps %7.3f ms CPU/frame %7.1f ms to first frame "
                         "%6.1f MiB\n",
                         r + 1, name.c_str(), s.fps, s.cpuMsPerFrame, s.firstFrameMs, s.peakMiB);
        }
    }
    return samples;
}

std::vector<double> values(const Samples& samples, const std::string& name, double Sample::*field)
{
    std::vector<double> v;
    for (const Sample& s : samples.at(name))
        v.push_back(s.*field);
    return v;
}

// The viewer's value over the baseline's, round by round.
Interval ratios(const Samples& samples, const std::string& baseline, double Sample::*field)
{
    std::vector<double> viewer = values(samples, "viewer", field),
                        base = values(samples, baseline, field), r;
    for (std::size_t i = 0; i < viewer.size() && i < base.size(); ++i)
        if (base[i] > 0)
            r.push_back(viewer[i] / base[i]);
    return bootstrap(r);
}

std::string show(const Interval& i)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f [%.3f, %.3f]%s", i.median, i.low, i.high,
                  i.low <= 1 && 1 <= i.high ? " within noise" : "");
    return text;
}

// Each measure's medians, and the viewer's ratios to the two baselines.
void printTable(const Samples& samples, int runs, double windowSeconds)
{
    const struct {
        const char* label;
        double Sample::*field;
        const char* format;
    } rows[] = {{"frames per second", &Sample::fps, "%12.1f"},
                {"CPU ms per frame", &Sample::cpuMsPerFrame, "%12.3f"},
                {"ms to first frame", &Sample::firstFrameMs, "%12.1f"},
                {"peak RSS (MiB)", &Sample::peakMiB, "%12.1f"}};
    std::printf("%d rounds of %.1f s per program, 600x560 single-buffered, on Xvfb\n", runs,
                windowSeconds);
    std::printf("medians; ratios: median of back-to-back pairs [95 %% bootstrap interval]\n\n");
    std::printf("%-20s%12s%12s%12s   %-34s%-34s\n", "", "viewer", "plain loop", "clear loop",
                "viewer / plain", "viewer / clear");
    for (const auto& row : rows) {
        std::printf("%-20s", row.label);
        for (const char* name : {"viewer", "plain loop", "clear loop"})
            std::printf(row.format, median(values(samples, name, row.field)));
        std::printf("   %-34s%-34s\n", show(ratios(samples, "plain loop", row.field)).c_str(),
                    show(ratios(samples, "clear loop", row.field)).c_str());
    }
}

// A target is met when the whole interval meets it, missed when none of it
// does; otherwise these rounds cannot tell.
const char* verdict(const Interval& i, double target, bool atLeast)
{
    const bool allMeet = atLeast ? i.low >= target : i.high <= target;
    const bool noneMeets = atLeast ? i.high < target : i.low > target;
    return allMeet ? "met" : noneMeets ? "MISSED" : "not decided (the interval holds the target)";
}

void printTargets(const Samples& samples)
{
    const double burst = median(values(samples, "viewer", &Sample::burstMs));
    std::printf("\n3000 pointer moves echoed in %.1f ms (median)\n", burst);
    const Interval fps = ratios(samples, "plain loop", &Sample::fps),
                   mem = ratios(samples, "plain loop", &Sample::peakMiB),
                   start = ratios(samples, "plain loop", &Sample::firstFrameMs);
    std::printf("\ntargets against the plain loop:\n");
    std::printf("  frame rate >= 0.97: %s, %s\n", show(fps).c_str(), verdict(fps, 0.97, true));
    std::printf("  peak memory <= 1.02: %s, %s\n", show(mem).c_str(), verdict(mem, 1.02, false));
    std::printf("  first frame <= 1.05: %s, %s\n", show(start).c_str(),
                verdict(start, 1.05, false));
    std::printf("  burst < 1000 ms: %.1f, %s\n", burst,
                burst >= 0 && burst < 1000 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: " << argv[0]
                  << " FRAME_COUNTER.so VIEWER PLAIN_LOOP CLEAR_LOOP [ROUNDS] [SECONDS]\n";
        return 2;
    }
    const std::string counterLib = argv[1];
    const Programs programs{{"viewer", argv[2]}, {"plain loop", argv[3]}, {"clear loop", argv[4]}};
    const int runs = argc > 5 ? std::atoi(argv[5]) : 12;
    const double windowSeconds = argc > 6 ? std::atof(argv[6]) : 2.0;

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
    const Samples samples =
        runRounds(programs, runs, dpy, server.display(), counterLib, windowSeconds);
    XCloseDisplay(dpy);
    printTable(samples, runs, windowSeconds);
    printTargets(samples);
    return 0;
}
