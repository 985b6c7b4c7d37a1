#!/usr/bin/env python3
"""Plays the browser build once in headless Chromium and collects what it posts.

usage: run_page.py SITE_DIR OUT_DIR QUERY [TIMEOUT_SECONDS]

Serves SITE_DIR on 127.0.0.1 (a free port), opens index.html?test&QUERY in
headless Chromium (software WebGL 2 through SwiftShader), stores every file
the page posts to /post/<name> (the screenshots) in OUT_DIR, and ends when
the page posts /post/done with the run's status and log. Exit status 0 when
the program ended with status 0, else 1. Chromium runs in a process group of
its own, which is ended afterwards.
"""
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

root, outdir, query = sys.argv[1], sys.argv[2], sys.argv[3]
timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 120
os.makedirs(outdir, exist_ok=True)
done = threading.Event()
result = {}


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        name = os.path.basename(self.path)
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(body)
        self.send_response(204)
        self.end_headers()
        if name == 'done':
            result.update(json.loads(body))
            done.set()

    def log_message(self, *a):
        pass


Handler.extensions_map = {**Handler.extensions_map, '.wasm': 'application/wasm', '.js': 'text/javascript'}
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]
profile = tempfile.mkdtemp(prefix='mirelune-chromium-')
url = f'http://127.0.0.1:{port}/index.html?test&{query}'
cmd = [os.environ.get('CHROMIUM', '/usr/bin/chromium'), '--headless=new', '--no-sandbox',
       '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu', '--disable-quic',
       '--no-first-run', '--disable-background-networking', '--disable-component-update',
       '--disable-sync', '--autoplay-policy=no-user-gesture-required', '--window-size=800,600',
       '--enable-logging=stderr', '--v=0', f'--user-data-dir={profile}', url]
start = time.time()
with open(os.path.join(outdir, 'chromium.log'), 'wb') as errors:
    browser = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=errors, start_new_session=True)
    finished = done.wait(timeout)
    os.killpg(browser.pid, signal.SIGTERM)  # the group started here, nothing else
    try:
        browser.wait(5)
    except subprocess.TimeoutExpired:
        os.killpg(browser.pid, signal.SIGKILL)
        browser.wait()
server.shutdown()
shutil.rmtree(profile, ignore_errors=True)
for line in result.get('log', []):
    print(line)
status = result.get('status', 'TIMEOUT') if finished else 'TIMEOUT'
if not finished:  # what the page wrote before it went quiet
    with open(os.path.join(outdir, 'chromium.log'), errors='replace') as errors:
        for line in errors:
            if ':CONSOLE' in line:
                print(line.rstrip())
print(f'run_page: {status} after {time.time() - start:.1f} s; files: {sorted(os.listdir(outdir))}')
sys.exit(0 if status == 'PASS' else 1)
