#!/usr/bin/python3
"""A small HTTPS server on 127.0.0.1 for the transfer tests.

Serves the files of --root and a few misbehaving paths:
  /redirect/<n>/<path>      302 to /<path> on this server (https), n hops
  /redirect-http/<path>     302 to http://127.0.0.1:<port>/<path>
  /redirect-loop            302 to itself, for ever
  /status/<code>            an empty answer with that status
  /claim/<n>                Content-Length n and n bytes of 'a'
  /nolength/<n>             n bytes of 'a' without Content-Length (close-delimited)
  /short/<path>             the file with a Content-Length one byte larger, then closes
  /stall                    headers with Content-Length 10, then nothing
Every request is logged to --log as "METHOD PATH USER-AGENT" on its own line.
The chosen port is written to --port-file once the server listens.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', required=True)
    ap.add_argument('--cert', required=True)
    ap.add_argument('--key', required=True)
    ap.add_argument('--log', required=True)
    ap.add_argument('--port-file', required=True)
    args = ap.parse_args()
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.1'

        def log_message(self, *a):
            pass

        def note(self):
            with log_lock, open(args.log, 'a') as f:
                f.write('%s %s %s\n' % (self.command, self.path, self.headers.get('User-Agent', '')))

        def answer(self, code, body=b'', length=None, headers=()):
            self.send_response(code)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header('Content-Length', str(len(body) if length is None else length))
            self.end_headers()
            if body:
                self.wfile.write(body)

        def do_POST(self):
            self.note()
            path = self.path.split('?')[0]
            if path.startswith('/status/'):
                self.answer(int(path[len('/status/'):]))
            else:
                self.answer(204 if path.startswith('/loi/') else 200)

        def do_GET(self):
            self.note()
            port = self.server.server_address[1]
            path = self.path
            if path.startswith('/redirect/'):
                rest = path[len('/redirect/'):]
                hops, _, target = rest.partition('/')
                hops = int(hops)
                nxt = '/redirect/%d/%s' % (hops - 1, target) if hops > 1 else '/' + target
                self.answer(302, headers=[('Location', 'https://127.0.0.1:%d%s' % (port, nxt))])
            elif path.startswith('/redirect-http/'):
                target = path[len('/redirect-http/'):]
                self.answer(302, headers=[('Location', 'http://127.0.0.1:%d/%s' % (port, target))])
            elif path == '/redirect-loop':
                self.answer(302, headers=[('Location', 'https://127.0.0.1:%d/redirect-loop' % port)])
            elif path.startswith('/status/'):
                self.answer(int(path[len('/status/'):]), b'not here')
            elif path.startswith('/claim/'):
                n = int(path[len('/claim/'):])
                self.send_response(200)
                self.send_header('Content-Length', str(n))
                self.end_headers()
                self.send_filler(n)
            elif path.startswith('/nolength/'):
                n = int(path[len('/nolength/'):])
                self.send_response(200)
                self.send_header('Connection', 'close')
                self.end_headers()
                self.close_connection = True
                self.send_filler(n)
            elif path.startswith('/short/'):
                body = self.read_file(path[len('/short/'):])
                if body is None:
                    return self.answer(404)
                self.answer(200, body, length=len(body) + 1)
                self.close_connection = True
            elif path == '/stall':
                self.send_response(200)
                self.send_header('Content-Length', '10')
                self.end_headers()
                self.wfile.flush()
                time.sleep(30)
            else:
                body = self.read_file(path.split('?')[0].lstrip('/'))
                if body is None:
                    return self.answer(404, b'missing')
                self.answer(200, body)

        def send_filler(self, n):
            # n bytes of 'a'; a client that hangs up early is not an error here.
            try:
                while n > 0:
                    k = min(n, 65536)
                    self.wfile.write(b'a' * k)
                    n -= k
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

        def read_file(self, rel):
            full = os.path.realpath(os.path.join(args.root, rel))
            root = os.path.realpath(args.root)
            if not full.startswith(root + os.sep) or not os.path.isfile(full):
                return None
            with open(full, 'rb') as f:
                return f.read()

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    tmp = args.port_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
