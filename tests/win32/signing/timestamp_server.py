#!/usr/bin/env python3
"""An RFC 3161 timestamp server on the loopback address for the signing
test: each POSTed application/timestamp-query is answered with an
application/timestamp-reply that `openssl ts -reply` signs with the given
key and certificate. Prints its port, then serves until it is ended.

Usage: timestamp_server.py <tsa.cnf> <tsa.key> <tsa.pem> <chain.pem>
"""
import http.server
import subprocess
import sys
import tempfile

config, key, certificate, chain = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        if self.headers.get("Content-Type") != "application/timestamp-query":
            self.send_error(415, "expected application/timestamp-query")
            return
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as folder:
            with open(f"{folder}/query", "wb") as out:
                out.write(query)
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", f"{folder}/query",
                 "-inkey", key, "-signer", certificate, "-chain", chain, "-out", f"{folder}/reply"],
                capture_output=True, timeout=30)
            if made.returncode != 0:
                reason = made.stderr.decode(errors="replace").strip().splitlines()
                self.send_error(400, reason[0] if reason else "openssl ts failed")
                return
            with open(f"{folder}/reply", "rb") as reply_file:
                reply = reply_file.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
