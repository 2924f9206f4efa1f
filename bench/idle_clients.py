#!/usr/bin/env python3
"""Opens N keep-alive HTTP/1.1 connections (plain or TLS) to a server, sends one GET on each and
reads its answer, then holds them all open and idle: prints "ready" and waits until its standard
input closes.

    bench/idle_clients.py PORT COUNT TOKEN [tls]
"""
import resource
import socket
import ssl
import sys


def read_answer(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            raise RuntimeError("connection closed before the answer")
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    status = head.split(b" ", 2)[1]
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(body) < length:
        chunk = conn.recv(4096)
        if not chunk:
            raise RuntimeError("connection closed in the body")
        body += chunk
    if status != b"200":
        raise RuntimeError("status " + status.decode())


def main():
    port, count, token = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    tls = len(sys.argv) > 4 and sys.argv[4] == "tls"
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < count + 64:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 64), hard))
    context = None
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        context.set_alpn_protocols(["http/1.1"])
    request = (f"GET /version HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
               f"Authorization: Bearer {token}\r\n\r\n").encode()
    connections = []
    for _ in range(count):
        conn = socket.create_connection(("127.0.0.1", port))
        if context:
            conn = context.wrap_socket(conn, server_hostname="localhost")
        conn.sendall(request)
        read_answer(conn)
        connections.append(conn)
    print("ready", flush=True)
    sys.stdin.read()
    for conn in connections:
        conn.close()


if __name__ == "__main__":
    main()
