// The window station: the root window of the GUI tree, covering the whole
// 1024 x 768 virtual screen, and the router of the Application's events into
// it. It tracks the window under the mouse (hover), the one holding the
// mouse (capture), the one receiving keys (focus) and the active window,
// holds the modal stack, and hands what reaches the station itself to the
// abstract OnMessage.
//
// Rules:
// - One station per process (wndStationPtr); the Application is one and
//   supplies the event ring, the screen mapping and the loop through the
//   Station* hooks. A station without an Application posts nothing.
// - Queued EVENT_NOTIFY, EVENT_MODAL_END and EVENT_MODAL_ENDED entries that
//   name a window of a subtree leaving the tree, or a destroyed window, are
//   cancelled in the ring.
// - HandleEvent gives 0 for every user event (type EVENT_USER and above),
//   even when OnMessage handled it.
// - BeginModal pushes a window; EndModal removes the named window wherever
//   it sits on the stack and does nothing when it is absent. The station
//   runs no loop of its own, so EndModal never ends the main loop.
// Main thread only.
#pragma once

#include <stdint.h>

#include <vector>

#include "event.h"
#include "wnd.h"

class WndStation : public Wnd
{
public:
    WndStation();
    ~WndStation() override;

    using Wnd::Create;
    // Loads the cursor from "data\cursors\default.cursor", the schema into
    // gfxServer, the default captions and the strings of resourcePath; each
    // fails on its own with its log line. Always true.
    bool Create(const char* resourcePath, const char* schemaPath);
    // "ok", "cancel", "yes", "no", "error" with their captions.
    void InitCaptions();
    // The "string" elements (id, value) under the root "resource" of file;
    // an empty path does nothing.
    void LoadStrings(const char* file);
    // Gives the cursor's and the skin's textures back to the device.
    void ReleaseResources();
    bool IsCreated() const { return m_created; }
    // Removes and destroys every child window with its subtree.
    void Destroy();

    // Routes one event; nonzero when something consumed it.
    int HandleEvent(const Event* e);
    // The owner's handler of user events and of what reaches the station.
    virtual int OnMessage(const Event* e) = 0;

    Wnd* SetCapture(Wnd* window);
    Wnd* GetCapture() const { return m_capture; }
    Wnd* GetActive() const { return m_active; }
    Wnd* GetFocus() const { return m_focusWnd; }
    Wnd* GetHover() const { return m_hoverWnd; }
    // null means the station; false when w already was the active window.
    bool SetActive(Wnd* w);
    // Called before child (with its subtree) leaves parent's child list.
    void OnWindowRemoved(Wnd* parent, Wnd* child);
    bool IsModal(const Wnd* window) const;
    int ModalCount() const { return (int)m_modalStack.size(); }
    ModalWnd* ModalTop() const { return m_modalStack.empty() ? nullptr : m_modalStack.back(); }
    int GetModalResult() const { return m_modalResult; }
    // Pushes window and activates it; a window without a parent becomes a
    // child of the station first. False when it is null or already pushed.
    bool BeginModal(ModalWnd* window);
    void EndModal(Wnd* window, int result);
    // Queues an event in the owner's ring (nothing without an owner).
    void Post(int type, intptr_t p1, intptr_t p2, intptr_t p3) { StationPost(type, p1, p2, p3); }
    // Posts EVENT_NOTIFY {sender, listener, parameter}; true.
    bool PostNotify(Wnd* sender, Wnd* listener, intptr_t parameter);
    // The first visible, hit window at the virtual point below window.
    Wnd* FindWindowAt(Wnd* window, Point2 p);
    // Called by a window's destructor, after its children went: the active,
    // focus, capture and hover pointers into it fall back to the station
    // (capture to none), and queued events naming it are cancelled.
    void OnWindowDestroyed(Wnd* window);

    // The texts of the station by the CRC-16 of their id; "" when absent.
    const String& GetText(uint16_t key) const;
    void SetText(uint16_t key, const String& text);
    const Cursor& GetStationCursor() const { return m_cursor; }

    // An event that names a window of the subtree under root (root included)
    // in a window parameter; root is not dereferenced through the event.
    static bool EventNamesSubtree(const Event& e, const Wnd* root);

protected:
    // Hooks the owner of the event ring and the device fills; the station's
    // own forms do nothing (no ring, no device).
    virtual void StationPost(int type, intptr_t p1, intptr_t p2, intptr_t p3) {}
    virtual void StationScreenToVirtual(float* x, float* y) {}
    virtual void StationCancelEvents(const Wnd* root) {}

private:
    int RouteMouse(const Event* e);
    int RouteKey(const Event* e);
    Wnd* ModalLimit(Wnd* target) const;
    void MoveFocus(Wnd* to);
    void BringToFront(Wnd* w);
    void VideoModeChanged(Wnd* w);

    Wnd* m_hoverWnd;
    Wnd* m_capture;
    Wnd* m_focusWnd;
    Wnd* m_active;
    std::vector<ModalWnd*> m_modalStack;
    int m_modalResult;
    Cursor m_cursor;
    String* m_stringPages[256];
    bool m_created;
};

// The one station; set by its constructor, cleared by its destructor.
extern WndStation* wndStationPtr;
