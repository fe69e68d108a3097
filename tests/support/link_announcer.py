# SPDX-License-Identifier: GPL-3.0-or-later
# A Link peer made of announcements alone, for the Link tests' own network namespaces: it
# listens to Link's discovery multicast, learns the session of the first peer it hears, and then
# announces itself as a member of that session with the timeline and transport a test chooses,
# five times a second, with malformed datagrams in between if asked. It prints "session ID" once
# it has learnt the session, "announcing" when it starts and "stopped" when it has said goodbye.
#
# The wire format is Link's discovery protocol (ableton/discovery/v1/Messages.hpp): a protocol
# header, a message header, then payload entries of a key, a size and a value, all big-endian.

import argparse
import socket
import struct
import sys
import time

GROUP = "224.76.78.75"
PORT = 20808
PROTOCOL = b"_asdp_v\x01"
ALIVE, RESPONSE, BYE_BYE = 1, 2, 3
TIMELINE, SESSION, START_STOP, MEASUREMENT = b"tmln", b"sess", b"stst", b"mep4"
INT64_MAX = 2**63 - 1
OWN_ID = b"announcr"


def wrapped(value):
    """An int64 as two's complement arithmetic leaves it."""
    return (value + 2**63) % 2**64 - 2**63


def entry(key, value):
    return key + struct.pack(">I", len(value)) + value


def message(kind, ttl, payload):
    return PROTOCOL + struct.pack(">BBH", kind, ttl, 0) + OWN_ID + payload


def entries(payload):
    """The payload's entries by key; a malformed payload gives what came before the fault."""
    found, at = {}, 0
    while at + 8 <= len(payload):
        key, size = payload[at:at + 4], struct.unpack(">I", payload[at + 4:at + 8])[0]
        value = payload[at + 8:at + 8 + size]
        if len(value) < size:
            break
        found[key] = value
        at += 8 + size
    return found


def learn_session(listener, patience):
    """The session, timeline and transport timestamp of the first other peer heard."""
    end = time.monotonic() + patience
    while time.monotonic() < end:
        listener.settimeout(max(0.01, end - time.monotonic()))
        try:
            data, _ = listener.recvfrom(2048)
        except socket.timeout:
            break
        if not data.startswith(PROTOCOL) or len(data) < 20 or data[12:20] == OWN_ID:
            continue
        found = entries(data[20:])
        if SESSION in found and TIMELINE in found and len(found[TIMELINE]) == 24:
            micros_per_beat, beat_origin, time_origin = struct.unpack(">qqq", found[TIMELINE])
            start_stop = found.get(START_STOP, b"")
            timestamp = struct.unpack(">q", start_stop[9:17])[0] if len(start_stop) == 17 else 0
            return found[SESSION], (micros_per_beat, beat_origin, time_origin), timestamp
    return None


def announced_timeline(kind, micros_per_beat, beat_origin, time_origin):
    """Tempo 120 and a beat or time origin at the end of int64, with a beat origin that Link
    adopts; or, "sane", the session's own timeline as it was heard."""
    if kind == "sane":
        return micros_per_beat, beat_origin, time_origin
    if kind == "beat-origin":
        return 500_000, INT64_MAX, time_origin
    ahead = wrapped(beat_origin + 1_000_000)
    return 500_000, ahead, INT64_MAX if kind == "time-origin" else -INT64_MAX


def malformed(session):
    """Datagrams that no peer sends: cut short, an entry that claims more than it holds, a
    timeline of the wrong size, an unknown kind, another protocol, noise. (A session entry
    cut short is left out: Link reads it as another session, padded with zeros, and then never
    lets the peer go.)"""
    alive = message(ALIVE, 5, entry(SESSION, session))
    return [
        alive[:11],
        message(ALIVE, 5, SESSION + struct.pack(">I", 4000) + session),
        message(ALIVE, 5, entry(TIMELINE, b"\x00" * 10) + entry(SESSION, session)),
        message(99, 5, entry(SESSION, session)),
        b"_asdp_v\x07" + alive[8:],
        bytes(range(256)) * 2,
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--interface", required=True, help="the address to announce from")
    parser.add_argument("--timeline", choices=["beat-origin", "time-origin", "negative-time-origin", "sane"],
                        required=True)
    parser.add_argument("--seconds", type=float, required=True, help="how long to announce")
    parser.add_argument("--malformed", action="store_true", help="also send malformed datagrams")
    arguments = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("0.0.0.0", PORT))
    listener.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                        socket.inet_aton(GROUP) + socket.inet_aton(arguments.interface))
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(arguments.interface))
    sender.bind((arguments.interface, 0))
    own_port = sender.getsockname()[1]

    learnt = learn_session(listener, 30)
    if learnt is None:
        print("no peer heard", flush=True)
        return 1
    session, heard_timeline, timestamp = learnt
    beat_origin = heard_timeline[1]
    print("session " + session.hex(), flush=True)

    timeline = struct.pack(">qqq", *announced_timeline(arguments.timeline, *heard_timeline))
    # Stopped, at a beat no timeline reaches, later than any transport change the session has.
    start_stop = struct.pack(">?qq", False, wrapped(beat_origin + 2**62), timestamp + 60_000_000)
    measurement = socket.inet_aton(arguments.interface) + struct.pack(">H", own_port)
    payload = (entry(TIMELINE, timeline) + entry(SESSION, session) + entry(START_STOP, start_stop)
               + entry(MEASUREMENT, measurement))
    print("announcing", flush=True)
    end = time.monotonic() + arguments.seconds
    while time.monotonic() < end:
        sender.sendto(message(ALIVE, 5, payload), (GROUP, PORT))
        if arguments.malformed:
            for datagram in malformed(session):
                sender.sendto(datagram, (GROUP, PORT))
        time.sleep(0.2)
    sender.sendto(message(BYE_BYE, 0, b""), (GROUP, PORT))
    print("stopped", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
