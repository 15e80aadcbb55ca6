/* A weston module for the end-to-end tests under Wayland.
 *
 * The headless backend has no input devices, so it announces no seat, and
 * GTK cannot run without one: this module adds a seat with a pointer and a
 * keyboard. It also gives the test the compositor's own view of each
 * toplevel and lets the test act on it as a user would, over the socket
 * whose descriptor is in QOVRA_WESTON_CONTROL. One line per request:
 *
 *   toplevel              -> "toplevel <pid> <x> <y> <w> <h> <sw> <sh> <scale> <focused> <app_id>"
 *                            (the client's process, the window geometry and
 *                            the surface size in surface pixels, the output
 *                            scale) or "none"
 *   resize <w> <h>        -> "ok" once the request is sent
 *   focus <0|1>           -> "ok"
 *   maximize              -> "ok", the window told to fill its output
 *   move <x> <y>          -> "ok"
 *   close                 -> "ok"
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libweston/libweston.h>
#include <libweston-desktop/libweston-desktop.h>

/* Exported by libweston 10 for backends, declared in a header it does not install. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *seat_name);
int weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void weston_seat_release(struct weston_seat *seat);

struct test_seat {
	struct weston_compositor *compositor;
	struct weston_seat seat;
	struct wl_listener destroy;
	struct wl_event_source *control_source;
	int control_fd;
	char line[256];
	size_t length;
};

/* The topmost toplevel: the tests show one window at a time. */
static struct weston_desktop_surface *
find_toplevel(struct test_seat *ts, struct weston_view **view_out)
{
	struct weston_view *view;
	struct weston_view *found = NULL;

	wl_list_for_each(view, &ts->compositor->view_list, link) {
		struct weston_surface *surface = view->surface;
		if (!weston_surface_is_desktop_surface(surface))
			continue;
		struct weston_desktop_surface *ds = weston_surface_get_desktop_surface(surface);
		/* Popups (menus, tooltips) carry no application id. */
		const char *app_id = ds ? weston_desktop_surface_get_app_id(ds) : NULL;
		if (app_id == NULL || app_id[0] == '\0')
			continue;
		if (!weston_surface_is_mapped(surface))
			continue;
		found = view;
		break; /* the view list runs top to bottom */
	}
	if (found == NULL)
		return NULL;
	if (view_out)
		*view_out = found;
	return weston_surface_get_desktop_surface(found->surface);
}

static void
reply(struct test_seat *ts, const char *text)
{
	size_t length = strlen(text);
	while (length > 0) {
		ssize_t written = write(ts->control_fd, text, length);
		if (written <= 0)
			return;
		text += written;
		length -= (size_t)written;
	}
}

static void
handle_request(struct test_seat *ts, const char *request)
{
	struct weston_view *view = NULL;
	struct weston_desktop_surface *ds = find_toplevel(ts, &view);
	char answer[512];
	int a, b;

	if (strcmp(request, "toplevel") == 0) {
		if (ds == NULL) {
			reply(ts, "none\n");
			return;
		}
		struct weston_surface *surface = weston_desktop_surface_get_surface(ds);
		struct weston_geometry geometry = weston_desktop_surface_get_geometry(ds);
		struct weston_keyboard *keyboard = weston_seat_get_keyboard(&ts->seat);
		const char *app_id = weston_desktop_surface_get_app_id(ds);
		int scale = surface->output ? surface->output->current_scale : 1;
		int focused = keyboard && keyboard->focus == surface;
		pid_t pid = 0;
		wl_client_get_credentials(weston_desktop_client_get_client(weston_desktop_surface_get_client(ds)),
					  &pid, NULL, NULL);
		snprintf(answer, sizeof answer, "toplevel %d %d %d %d %d %d %d %d %d %s\n", (int)pid,
			 geometry.x, geometry.y, geometry.width, geometry.height,
			 surface->width, surface->height, scale, focused, app_id);
		reply(ts, answer);
	} else if (ds == NULL) {
		reply(ts, "none\n");
	} else if (sscanf(request, "resize %d %d", &a, &b) == 2) {
		weston_desktop_surface_set_size(ds, a, b);
		reply(ts, "ok\n");
	} else if (sscanf(request, "focus %d", &a) == 1) {
		weston_seat_set_keyboard_focus(&ts->seat, a ? weston_desktop_surface_get_surface(ds) : NULL);
		reply(ts, "ok\n");
	} else if (strcmp(request, "maximize") == 0) {
		struct weston_output *output = weston_desktop_surface_get_surface(ds)->output;
		weston_desktop_surface_set_maximized(ds, true);
		if (output)
			weston_desktop_surface_set_size(ds, output->width, output->height);
		reply(ts, "ok\n");
	} else if (sscanf(request, "move %d %d", &a, &b) == 2) {
		weston_view_set_position(view, (float)a, (float)b);
		weston_view_schedule_repaint(view);
		reply(ts, "ok\n");
	} else if (strcmp(request, "close") == 0) {
		weston_desktop_surface_close(ds);
		reply(ts, "ok\n");
	} else {
		reply(ts, "unknown\n");
	}
}

static int
on_control(int fd, uint32_t mask, void *data)
{
	struct test_seat *ts = data;
	char buffer[256];
	ssize_t count;

	if (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR)) {
		wl_event_source_remove(ts->control_source);
		ts->control_source = NULL;
		return 0;
	}
	count = read(fd, buffer, sizeof buffer);
	if (count <= 0)
		return 0;
	for (ssize_t i = 0; i < count; ++i) {
		if (buffer[i] == '\n') {
			ts->line[ts->length] = '\0';
			handle_request(ts, ts->line);
			ts->length = 0;
		} else if (ts->length + 1 < sizeof ts->line) {
			ts->line[ts->length++] = buffer[i];
		}
	}
	return 0;
}

static void
on_compositor_destroy(struct wl_listener *listener, void *data)
{
	struct test_seat *ts = wl_container_of(listener, ts, destroy);
	(void)data;
	if (ts->control_source)
		wl_event_source_remove(ts->control_source);
	weston_seat_release(&ts->seat);
	free(ts);
}

WL_EXPORT int
wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
	struct test_seat *ts = calloc(1, sizeof *ts);
	const char *control = getenv("QOVRA_WESTON_CONTROL");
	(void)argc;
	(void)argv;

	if (ts == NULL)
		return -1;
	ts->compositor = compositor;
	ts->control_fd = -1;
	weston_seat_init(&ts->seat, compositor, "default");
	weston_seat_init_pointer(&ts->seat);
	if (weston_seat_init_keyboard(&ts->seat, NULL) < 0) {
		weston_log("test seat: no keyboard\n");
		weston_seat_release(&ts->seat);
		free(ts);
		return -1;
	}
	if (control != NULL) {
		ts->control_fd = atoi(control);
		ts->control_source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display),
							  ts->control_fd, WL_EVENT_READABLE, on_control, ts);
	}
	ts->destroy.notify = on_compositor_destroy;
	wl_signal_add(&compositor->destroy_signal, &ts->destroy);
	return 0;
}
