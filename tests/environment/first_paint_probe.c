/* Waits for a shown top-level window whose name begins with the one given and then for its pixels to leave pure
   black, which an unpainted window shows on a bare X server. Exits 0 when the window was painted
   within the paint time, 1 when it stayed black, 2 when it never came up. Each wait is bounded. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double seconds_now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

/* Windows come and go while the probe walks the tree: a window gone meanwhile is no error. */
static int ignore_error(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

static Window find_shown(Display* display, Window parent, const char* name) {
    Window root, up, *children = NULL, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = NULL;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &title) && title != NULL) {
            if (strncmp(title, name, strlen(name)) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.height > 1)
                found = children[i];
            XFree(title);
        }
        if (!found) found = find_shown(display, children[i], name);
    }
    if (children) XFree(children);
    return found;
}

/* The share of pure black pixels in the window. */
static double black_share(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == NULL) return 1;
    long black = 0, all = 0;
    for (int y = 0; y < attributes.height; y += 2)
        for (int x = 0; x < attributes.width; x += 2, ++all)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == 0) ++black;
    XDestroyImage(image);
    return all ? (double)black / all : 1;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s window-name seconds-to-show seconds-to-paint\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 2;
    XSetErrorHandler(ignore_error);
    const double start = seconds_now();
    Window window = 0;
    while (!window && seconds_now() - start < atof(argv[2]))
        window = find_shown(display, DefaultRootWindow(display), argv[1]);
    if (!window) {
        printf("the window did not come up\n");
        XCloseDisplay(display);
        return 2;
    }
    const double shown = seconds_now();
    double share = 1;
    while ((share = black_share(display, window)) > 0.5 && seconds_now() - shown < atof(argv[3])) {}
    printf("%.0f %% of the window black %.2f s after it came up\n", share * 100, seconds_now() - shown);
    XCloseDisplay(display);
    return share > 0.5 ? 1 : 0;
}
