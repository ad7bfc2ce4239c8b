// A clipboard manager as a desktop runs one, reduced to what the end-to-end test needs.
//
// It owns CLIPBOARD_MANAGER. When a program that owns the clipboard quits, its toolkit asks the
// manager to SAVE_TARGETS; the keeper then fetches the clipboard's text from that program, answers,
// and owns CLIPBOARD itself, so the text outlives the program, as the sales suite expects.
// Only text is kept (UTF8_STRING), which is all the counter puts there.
//
// Prints "ready" once it owns CLIPBOARD_MANAGER, and "saved <bytes>" after each hand-over.
// Runs until killed or until another manager takes CLIPBOARD_MANAGER.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Acts as the display's clipboard manager for the test: main claims CLIPBOARD_MANAGER from a
// hidden input-only window, then serves X events in one loop. A SAVE_TARGETS request, made while
// another client owns CLIPBOARD, starts a conversion of CLIPBOARD to UTF8_STRING into the window's
// KEPT property. The matching SelectionNotify reads that property, takes CLIPBOARD ownership, and
// only then answers the waiting request, so the quitting program hears success after its text is
// copied. The helpers share the globals c and window, which main sets before calling any of them,
// and only one save can be pending at a time.
xcb_connection_t *c = nullptr;
xcb_window_t window = XCB_NONE;

// Interns with only_if_exists 0, so a missing atom is created; a failed reply ends the process,
// since nothing here works without the atoms.
xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!r) {
        std::fprintf(stderr, "clipboard_keeper: cannot intern %s\n", name);
        std::exit(1);
    }
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

// Gives XCB_NONE both for an unowned selection and for a failed reply, so callers cannot tell the
// two apart.
xcb_window_t owner(xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t w = r ? r->owner : XCB_NONE;
    std::free(r);
    return w;
}

// The empty event mask sends the SelectionNotify to the client that created the requestor window;
// property XCB_NONE tells the requestor the conversion was refused. The flush is needed because
// the requestor is blocked waiting for this answer.
void notify(xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property, xcb_timestamp_t time)
{
    xcb_selection_notify_event_t e{};
    e.response_type = XCB_SELECTION_NOTIFY;
    e.time = time;
    e.requestor = requestor;
    e.selection = selection;
    e.target = target;
    e.property = property;
    xcb_send_event(c, 0, requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
    xcb_flush(c);
}

} // namespace

int main()
{
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "clipboard_keeper: cannot open the display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A 1x1 input-only window that is never mapped; it only owns selections and holds the KEPT
    // property.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);

    const xcb_atom_t CLIPBOARD = atom("CLIPBOARD");
    const xcb_atom_t CLIPBOARD_MANAGER = atom("CLIPBOARD_MANAGER");
    const xcb_atom_t SAVE_TARGETS = atom("SAVE_TARGETS");
    const xcb_atom_t TARGETS = atom("TARGETS");
    const xcb_atom_t TIMESTAMP = atom("TIMESTAMP");
    const xcb_atom_t UTF8_STRING = atom("UTF8_STRING");
    const xcb_atom_t TEXT_PLAIN_UTF8 = atom("text/plain;charset=utf-8");
    const xcb_atom_t KEPT = atom("DORVOS_KEEPER_DATA");
    const xcb_atom_t MANAGER = atom("MANAGER");

    // SetSelectionOwner has no reply, so the result is read back, and any owner other than window
    // ends the program.
    xcb_set_selection_owner(c, window, CLIPBOARD_MANAGER, XCB_CURRENT_TIME);
    if (owner(CLIPBOARD_MANAGER) != window) {
        std::fprintf(stderr, "clipboard_keeper: another clipboard manager is running\n");
        return 1;
    }
    // Announce the manager, as the manager selection convention asks.
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = screen->root;
    m.type = MANAGER;
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = CLIPBOARD_MANAGER;
    m.data.data32[2] = window;
    // The MANAGER message carries the time, the selection and the owner window in data32[0] to
    // [2].
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&m));
    xcb_flush(c);
    // Printed only after the claim and announcement, so the test can wait for this line before
    // starting the clipboard's owner.
    std::printf("ready\n");
    std::fflush(stdout);

    std::string kept;
    bool keeping = false; // we own CLIPBOARD with `kept`
    // The SAVE_TARGETS request being served: answered once the text has arrived.
    struct Pending {
        bool active = false;
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        // The request's timestamp, echoed in the final SelectionNotify.
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    } pending;

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        // Clearing bit 0x80, which marks events sent through SendEvent, lets such events take the
        // same branches as server-generated ones.
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            auto *r = reinterpret_cast<xcb_selection_request_event_t *>(event);
            // A requestor that passes property None gets its answer in a property named after the
            // target.
            const xcb_atom_t property = r->property == XCB_NONE ? r->target : r->property;
            if (r->selection == CLIPBOARD_MANAGER) {
                // A SAVE_TARGETS that fails these tests, for example while the keeper itself owns
                // CLIPBOARD or another save is pending, falls to the last branch and is refused.
                if (r->target == SAVE_TARGETS && owner(CLIPBOARD) != XCB_NONE && owner(CLIPBOARD) != window
                    && !pending.active) {
                    pending = {true, r->requestor, property, r->time};
                    // Deleting first keeps data left from an earlier save from being read as this
                    // one's.
                    xcb_delete_property(c, window, KEPT);
                    xcb_convert_selection(c, window, CLIPBOARD, UTF8_STRING, KEPT, r->time);
                    xcb_flush(c);
                } else if (r->target == TARGETS) {
                    const xcb_atom_t targets[] = {TARGETS, SAVE_TARGETS, TIMESTAMP};
                    // The count 3 in format 32 must match the three atoms in targets.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 3, targets);
                    notify(r->requestor, r->selection, r->target, property, r->time);
                } else {
                    notify(r->requestor, r->selection, r->target, XCB_NONE, r->time);
                }
            } else if (r->selection == CLIPBOARD && keeping) {
                if (r->target == TARGETS) {
                    const xcb_atom_t targets[] = {TARGETS, TIMESTAMP, UTF8_STRING, TEXT_PLAIN_UTF8};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 4, targets);
                    notify(r->requestor, r->selection, r->target, property, r->time);
                } else if (r->target == UTF8_STRING || r->target == TEXT_PLAIN_UTF8) {
                    // Format 8 with the byte count, typed as whichever of the two text targets was
                    // asked, so both are served from the same bytes.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, r->target, 8,
                                        uint32_t(kept.size()), kept.data());
                    notify(r->requestor, r->selection, r->target, property, r->time);
                } else {
                    notify(r->requestor, r->selection, r->target, XCB_NONE, r->time);
                }
            } else {
                // Requests for any other selection, or for CLIPBOARD once it has been lost, are
                // refused.
                notify(r->requestor, r->selection, r->target, XCB_NONE, r->time);
            }
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            auto *n = reinterpret_cast<xcb_selection_notify_event_t *>(event);
            // Skips notifies that do not answer the keeper's own CLIPBOARD conversion, and any
            // that arrive with no save pending.
            if (!pending.active || n->requestor != window || n->selection != CLIPBOARD)
                break;
            bool saved = false;
            if (n->property != XCB_NONE) {
                xcb_get_property_reply_t *p = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, window, KEPT, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
                // An INCR type announces an incremental transfer, which this loop does not
                // perform, so it counts as a failed save like non-8-bit data.
                if (p && p->format == 8 && p->type != atom("INCR")) {
                    kept.assign(static_cast<const char *>(xcb_get_property_value(p)),
                                size_t(xcb_get_property_value_length(p)));
                    saved = true;
                }
                std::free(p);
            }
            if (saved) {
                // CLIPBOARD is taken only once the text is held, and keeping follows the read-back
                // owner.
                xcb_set_selection_owner(c, window, CLIPBOARD, XCB_CURRENT_TIME);
                keeping = owner(CLIPBOARD) == window;
                std::printf("saved %zu\n", kept.size());
                std::fflush(stdout);
            }
            // The original requestor gets its own property on success and None on failure.
            notify(pending.requestor, CLIPBOARD_MANAGER, SAVE_TARGETS, saved ? pending.property : XCB_NONE,
                   pending.time);
            // Clearing this lets the next SAVE_TARGETS be served.
            pending.active = false;
            break;
        }
        case XCB_SELECTION_CLEAR: {
            auto *e = reinterpret_cast<xcb_selection_clear_event_t *>(event);
            // Another program took CLIPBOARD, so the kept text is dropped and no longer served.
            if (e->selection == CLIPBOARD) {
                keeping = false;
                kept.clear();
            } else if (e->selection == CLIPBOARD_MANAGER) {
                // Losing CLIPBOARD_MANAGER ends the keeper; the event is freed before returning
                // because the loop's free is skipped.
                std::free(event);
                return 0;
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    return 0; // the display went away
}
