// xwatch: watches the one program window on an X display (the benchmark runs
// each program alone under Xvfb) and tells when something shows, to the
// millisecond. Built and used by bench/bench.sh only.
//
//   xwatch start [-t MS] -- COMMAND ARGS...
//       Starts COMMAND and prints "PID WINDOW_MS FRAME_MS": when its window
//       was mapped and when the window first showed a pixel that is not
//       black, in ms from just before the start. The program is left running,
//       its output going to xwatch's standard error.
//   xwatch pixels [-t MS] X Y RRGGBB [X Y RRGGBB ...]
//       Waits until window pixel (X,Y) has colour RRGGBB, then the next, and
//       prints the times each was first seen, in ms from the xwatch start.
//
// The window is looked at only when the X server reports that it was drawn
// into (Damage extension), so the watching does not hold up the server the
// program draws through. Exit code 1 on a timeout (default 10 s), 2 on bad
// arguments or a display without the extensions.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Windows come and go while they are watched; their errors are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool IsProgramWindow(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    return attributes.map_state == IsViewable && attributes.c_class == InputOutput && attributes.width >= 200 &&
           attributes.height >= 150;
}

// The mapped top-level window big enough to be a program's window, or None.
Window ProgramWindow(Display* display) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        if (IsProgramWindow(display, children[i])) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Waits for the next event until `deadline` ms after `start`; false on timeout.
bool NextEvent(Display* display, XEvent& event, Clock::time_point start, double deadline) {
    while (XPending(display) == 0) {
        const double left = deadline - MsSince(start);
        if (left <= 0) return false;
        const int fd = ConnectionNumber(display);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval timeout{static_cast<time_t>(left / 1000),
                        static_cast<suseconds_t>(static_cast<long>(left) % 1000 * 1000)};
        select(fd + 1, &fds, nullptr, nullptr, &timeout);
    }
    XNextEvent(display, &event);
    return true;
}

// Whole-window grabs through shared memory.
class Grabber {
public:
    explicit Grabber(Display* display) : display_(display) {}
    ~Grabber() { Release(); }

    // True when some pixel of the window is not black.
    bool ShowsSomething(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return false;
        if (!Fit(attributes)) return false;
        if (!XShmGetImage(display_, window, image_, 0, 0, AllPlanes)) return false;
        const bool direct = image_->bits_per_pixel == 32;  // the usual case, read without XGetPixel
        for (int y = 0; y < image_->height; ++y) {
            const char* row = image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
            for (int x = 0; x < image_->width; ++x) {
                std::uint32_t pixel;
                if (direct) {
                    std::memcpy(&pixel, row + 4 * x, 4);
                } else {
                    pixel = static_cast<std::uint32_t>(XGetPixel(image_, x, y));
                }
                if ((pixel & 0xFFFFFF) != 0) return true;
            }
        }
        return false;
    }

private:
    bool Fit(const XWindowAttributes& attributes) {
        if (image_ != nullptr && image_->width == attributes.width && image_->height == attributes.height) {
            return true;
        }
        Release();
        image_ = XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                 nullptr, &segment_, static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height));
        if (image_ == nullptr) return false;
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
                                IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        XShmAttach(display_, &segment_);
        XSync(display_, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides let go
        return true;
    }

    void Release() {
        if (image_ == nullptr) return;
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }

    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};

// The colour of one window pixel as 0xRRGGBB, or -1.
long PixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

Display* OpenDisplay(int& damageEvent) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xwatch: cannot open the display\n");
        return nullptr;
    }
    XSetErrorHandler(IgnoreErrors);
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "xwatch: the display lacks the Damage or MIT-SHM extension\n");
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

int Start(int timeoutMs, char** command) {
    int damageEvent = 0;
    Display* display = OpenDisplay(damageEvent);
    if (display == nullptr) return 2;
    if (ProgramWindow(display) != None) {
        std::fprintf(stderr, "xwatch: another program's window is still on the display\n");
        return 2;
    }
    // Told of every window mapped on the root from now on.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        close(ConnectionNumber(display));
        dup2(STDERR_FILENO, STDOUT_FILENO);  // whoever reads our output waits for no one else
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }

    Grabber grabber(display);
    Window window = None;
    double mapped = -1;
    XEvent event;
    while (NextEvent(display, event, start, timeoutMs)) {
        if (window == None && event.type == MapNotify && IsProgramWindow(display, event.xmap.window)) {
            mapped = MsSince(start);
            window = event.xmap.window;
            XDamageCreate(display, window, XDamageReportNonEmpty);
            XSync(display, False);
            // Drawing done before the damage watch began shows in this look.
            if (grabber.ShowsSomething(window)) break;
        } else if (window != None && event.type == damageEvent + XDamageNotify) {
            const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
            XDamageSubtract(display, damage->damage, None, None);
            if (grabber.ShowsSomething(window)) break;
        }
    }
    const double frame = MsSince(start);
    if (frame >= timeoutMs) {
        std::fprintf(stderr, "xwatch: no picture from %s within %d ms\n", command[0], timeoutMs);
        kill(pid, SIGKILL);
        return 1;
    }
    std::printf("%d %.1f %.1f\n", static_cast<int>(pid), mapped, frame);
    return 0;
}

int Pixels(int timeoutMs, const std::vector<std::string>& args) {
    int damageEvent = 0;
    Display* display = OpenDisplay(damageEvent);
    if (display == nullptr) return 2;
    const auto start = Clock::now();
    const Window window = ProgramWindow(display);
    if (window == None) {
        std::fprintf(stderr, "xwatch: no program window\n");
        return 1;
    }
    XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    std::vector<double> seen;
    for (std::size_t i = 0; i + 2 < args.size(); i += 3) {
        const int x = std::atoi(args[i].c_str());
        const int y = std::atoi(args[i + 1].c_str());
        const long want = std::strtol(args[i + 2].c_str(), nullptr, 16);
        XEvent event;
        while (PixelAt(display, window, x, y) != want) {
            // Look again when the window has been drawn into.
            bool drawn = false;
            while (!drawn) {
                if (!NextEvent(display, event, start, timeoutMs)) {
                    std::fprintf(stderr, "xwatch: pixel (%d,%d) never became %06lX\n", x, y, want);
                    return 1;
                }
                if (event.type == damageEvent + XDamageNotify) {
                    XDamageSubtract(display, reinterpret_cast<const XDamageNotifyEvent*>(&event)->damage, None, None);
                    drawn = true;
                }
            }
        }
        seen.push_back(MsSince(start));
    }
    for (std::size_t i = 0; i < seen.size(); ++i) std::printf(i ? " %.1f" : "%.1f", seen[i]);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    int next = 2;
    int timeoutMs = 10000;
    if (next + 1 < argc && std::string(argv[next]) == "-t") {
        timeoutMs = std::atoi(argv[next + 1]);
        next += 2;
    }
    if (mode == "start") {
        if (next < argc && std::string(argv[next]) == "--") ++next;
        if (next >= argc) return 2;
        return Start(timeoutMs, argv + next);
    }
    if (mode == "pixels") {
        const std::vector<std::string> args(argv + next, argv + argc);
        if (args.empty() || args.size() % 3 != 0) return 2;
        return Pixels(timeoutMs, args);
    }
    return 2;
}
