// Times each program from fork to the moment its window is on the display and
// painted (a pixel of the window colour at a spot that nothing covers), runs
// the two programs alternately and prints the medians and their ratio.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool windowPainted(Display* d, Window root)
{
    Window r, parent, *children = nullptr;
    unsigned int count = 0;
    bool painted = false;
    if (!XQueryTree(d, root, &r, &parent, &children, &count))
        return false;
    for (unsigned i = 0; i < count && !painted; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.width < 100)
            continue;
        XImage* image = XGetImage(d, children[i], 5, 300, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            painted = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xC1D7FD;
            XDestroyImage(image);
        }
    }
    XFree(children);
    return painted;
}

double timeOneStart(Display* d, const char* program, const char* argument = nullptr)
{
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the bench
        unsetenv("QT_QPA_PLATFORM");
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
            (void)quiet;
        execl(program, program, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (windowPainted(d, DefaultRootWindow(d))) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        usleep(500);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

// A window may vanish between listing and asking about it; that is no error here.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "startup_bench: no display (set DISPLAY, or use bench/startup/run.sh)\n");
        return 2;
    }
    XSetErrorHandler(ignoreXError);
    std::vector<double> program, minimal, withText;
    timeOneStart(d, MINIMAL_PROGRAM, "--text");  // warm the file cache for all
    timeOneStart(d, VARNOCT_PROGRAM);
    for (int i = 0; i < runs; ++i) {
        minimal.push_back(timeOneStart(d, MINIMAL_PROGRAM));
        withText.push_back(timeOneStart(d, MINIMAL_PROGRAM, "--text"));
        program.push_back(timeOneStart(d, VARNOCT_PROGRAM));
    }
    XCloseDisplay(d);
    double p = median(program), m = median(minimal), t = median(withText);
    std::printf("runs: %d each\nminimal Qt window: median %.1f ms\n"
                "minimal Qt window with one line of Chinese text: median %.1f ms\n"
                "Varnoct main window: median %.1f ms\n"
                "ratio to the empty window: %.2f (goal: at most 1.30)\nratio to the window with text: %.2f\n",
                runs, m, t, p, p / m, p / t);
    return p > 0 && m > 0 && t > 0 ? 0 : 1;
}
