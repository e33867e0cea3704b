#!/usr/bin/python3
"""A stand-in for the desktop's session manager on the test's D-Bus session bus.

It answers what GTK asks of org.gnome.SessionManager (registering a client, inhibiting and
uninhibiting logout) and, on a line "query-end" on standard input, asks every registered
client whether the session may end, as a real logout does. Everything it hears is written
to standard output, one line each:

    ready
    register APP-ID
    inhibit FLAGS REASON          (the cookie handed out is the count so far)
    uninhibit COOKIE
    response true|false REASON    (the client's EndSessionResponse)
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

MANAGER_XML = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="Uninhibit"><arg type="u" direction="in"/></method>
    <method name="IsInhibited">
      <arg type="u" direction="in"/><arg type="b" direction="out"/>
    </method>
  </interface>
</node>
"""

CLIENT_XML = """
<node>
  <interface name="org.gnome.SessionManager.ClientPrivate">
    <method name="EndSessionResponse">
      <arg type="b" direction="in"/><arg type="s" direction="in"/>
    </method>
    <signal name="QueryEndSession"><arg type="u"/></signal>
    <signal name="EndSession"><arg type="u"/></signal>
    <signal name="CancelEndSession"/>
    <signal name="Stop"/>
  </interface>
</node>
"""

CLIENT_INTERFACE = "org.gnome.SessionManager.ClientPrivate"


class SessionManager:
    def __init__(self):
        self.connection = None
        self.clients = []
        self.inhibits = {}
        self.client_info = Gio.DBusNodeInfo.new_for_xml(CLIENT_XML).interfaces[0]

    def say(self, line):
        print(line, flush=True)

    def on_manager_call(self, connection, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "RegisterClient":
            client = f"/org/gnome/SessionManager/Client{len(self.clients) + 1}"
            connection.register_object(client, self.client_info, self.on_client_call)
            self.clients.append(client)
            self.say(f"register {args[0]}")
            invocation.return_value(GLib.Variant("(o)", (client,)))
        elif method == "Inhibit":
            cookie = len(self.inhibits) + 1
            self.inhibits[cookie] = args[3]
            self.say(f"inhibit {args[3]} {args[2]}")
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif method == "Uninhibit":
            self.inhibits.pop(args[0], None)
            self.say(f"uninhibit {args[0]}")
            invocation.return_value(None)
        elif method == "IsInhibited":
            held = any(flags & args[0] for flags in self.inhibits.values())
            invocation.return_value(GLib.Variant("(b)", (held,)))

    def on_client_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "EndSessionResponse":
            ok, reason = params.unpack()
            self.say(f"response {'true' if ok else 'false'} {reason}")
        invocation.return_value(None)

    def query_end(self):
        for client in self.clients:
            self.connection.emit_signal(
                None, client, CLIENT_INTERFACE, "QueryEndSession", GLib.Variant("(u)", (0,))
            )

    def on_bus(self, connection, name):
        self.connection = connection
        info = Gio.DBusNodeInfo.new_for_xml(MANAGER_XML).interfaces[0]
        connection.register_object("/org/gnome/SessionManager", info, self.on_manager_call)

    def on_name(self, connection, name):
        self.say("ready")

    def on_input(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.strip() == "query-end":
            self.query_end()
        return True


manager = SessionManager()
loop = GLib.MainLoop()
Gio.bus_own_name(
    Gio.BusType.SESSION,
    "org.gnome.SessionManager",
    Gio.BusNameOwnerFlags.NONE,
    manager.on_bus,
    manager.on_name,
    lambda *_: loop.quit(),
)
GLib.io_add_watch(
    GLib.IOChannel.unix_new(sys.stdin.fileno()),
    GLib.PRIORITY_DEFAULT,
    GLib.IO_IN | GLib.IO_HUP,
    manager.on_input,
)
loop.run()
