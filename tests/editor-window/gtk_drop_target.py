#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""A GTK 3 window that takes files dropped on it, as a desktop application does.

    gtk_drop_target.py OUT X Y

For each drop it appends one line to OUT: the URI received, a blank, and the hex of the file's
bytes as read through that URI ("unreadable" when it cannot be read). It exits when its standard
input closes."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    out, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    window = Gtk.Window(title="GTK drop target")
    window.set_default_size(300, 300)
    window.move(x, y)
    window.drag_dest_set(Gtk.DestDefaults.ALL, [], Gdk.DragAction.COPY)
    window.drag_dest_add_uri_targets()

    def received(_widget, _context, _x, _y, data, _info, _time):
        lines = []
        for uri in data.get_uris():
            try:
                path = GLib.filename_from_uri(uri)[0]
                with open(path, "rb") as f:
                    content = f.read().hex()
            except (GLib.Error, OSError):
                content = "unreadable"
            lines.append(uri + " " + content + "\n")
        with open(out, "a") as f:
            f.writelines(lines)

    window.connect("drag-data-received", received)
    window.connect("destroy", Gtk.main_quit)
    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                      lambda *_: (Gtk.main_quit(), False)[1])
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
