// The page's side of the browser build: loads the data pack (with a progress
// bar) and the launcher's bitmaps into the program's file system, turns the
// address's query string into the command line, and starts the show on Play
// (at once in test mode). Screenshots the program takes come here as RGBA
// and are stored as PNG or JPEG: posted to the test server in test mode,
// downloaded otherwise.
'use strict';

const query = new URLSearchParams(location.search);
const testMode = query.has('test');
const packUrl = query.get('pack') || 'mirelune.pack';
const dataFolder = '/data';
// The launcher's bitmaps, read before the program skips the launcher.
const launcherFiles = ['skin.bmp', 'bup.bmp', 'bdown.bmp', 'cup.bmp', 'cdown.bmp'];
const log = [];
const pending = [];     // screenshots still being encoded or posted
const frames = [];      // performance.now() at each presented frame
let started = 0;        // performance.now() when main was called
const pageStart = performance.now();

function out(text) { log.push(text); console.log(text); }
function status(text) { document.getElementById('status').textContent = text; }

// ?scene=6&fixed-fps=30&screenshot=6:1:a.png&headless gives
// --skip-launcher --windowed --scene 6 --fixed-fps 30 --screenshot 6:1:a.png
// --headless. The page cannot switch the display's mode, so the show plays
// in the canvas unless the address asks for fullscreen.
function commandLine() {
  const args = ['--skip-launcher'];
  if (!query.has('fullscreen') && !query.has('desktop')) args.push('--windowed');
  for (const [key, value] of query) {
    if (key === 'test' || key === 'pack') continue;
    args.push('--' + key);
    if (value !== '') args.push(value);
  }
  return args;
}

async function report(result) {
  await Promise.allSettled(pending);
  const intervals = frames.slice(1).map((t, i) => t - frames[i]);
  const sorted = [...intervals].sort((a, b) => a - b);
  const timing = {
    loadMs: started - pageStart,
    firstFrameMs: frames.length ? frames[0] - started : null,
    frames: frames.length,
    meanFrameMs: intervals.length ? intervals.reduce((a, b) => a + b, 0) / intervals.length : null,
    medianFrameMs: sorted.length ? sorted[sorted.length >> 1] : null,
    longestFrameMs: sorted.length ? sorted[sorted.length - 1] : null,
  };
  out('timing ' + JSON.stringify(timing));
  if (testMode)
    await fetch('/post/done', { method: 'POST', body: JSON.stringify({ status: result, log, timing }) });
}

function savePicture(name, type, quality, width, height, rgba) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
  pending.push(new Promise(resolve => canvas.toBlob(resolve, type, quality)).then(blob => {
    if (testMode) return fetch('/post/' + encodeURIComponent(name), { method: 'POST', body: blob });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
  }));
  return true;
}

// The pack streamed straight into the program's memory.
async function loadPack() {
  const response = await fetch(packUrl);
  if (!response.ok) throw new Error(packUrl + ': ' + response.status);
  const size = Number(response.headers.get('Content-Length'));
  if (!size) throw new Error(packUrl + ': no length');
  const at = Module._malloc(size);
  if (!at) throw new Error('no memory for the data pack');
  const reader = response.body.getReader();
  let done = 0;
  for (;;) {
    const chunk = await reader.read();
    if (chunk.done) break;
    if (done + chunk.value.length > size) throw new Error(packUrl + ': longer than announced');
    Module.HEAPU8.set(chunk.value, at + done);  // HEAPU8 anew: memory may have grown
    done += chunk.value.length;
    document.getElementById('fill').style.width = (100 * done / size) + '%';
  }
  if (done !== size) throw new Error(packUrl + ': cut short');
  status('Unpacking…');
  await new Promise(r => setTimeout(r, 0));
  if (Module.ccall('mirelune_take_pack', 'number', ['number', 'number', 'string'], [at, size, dataFolder]) !== 0)
    throw new Error('the data pack was refused');
}

async function loadLauncherFiles() {
  Module.FS.mkdirTree(dataFolder + '/res');
  for (const name of launcherFiles) {
    const response = await fetch('res/' + name);
    if (!response.ok) throw new Error('res/' + name + ': ' + response.status);
    Module.FS.writeFile(dataFolder + '/res/' + name, new Uint8Array(await response.arrayBuffer()));
  }
}

function play() {
  document.getElementById('front').hidden = true;
  document.getElementById('canvas').focus();
  Module.FS.chdir(dataFolder);
  started = performance.now();
  const args = commandLine();
  out('mirelune ' + args.join(' '));
  runMain(['mirelune', ...args]).then(code => report(code === 0 ? 'PASS' : 'EXIT ' + code));
}

// main through ccall's async mode: the show's loops sleep in the middle of
// main (ASYNCIFY), and callMain would take main's first sleep for its end;
// this promise resolves with what main finally returns. The arguments live
// in the heap, not on the stack, since main outlives the call that made them.
function runMain(argv) {
  const at = Module._malloc((argv.length + 1) * 4);
  argv.forEach((arg, i) => {
    const bytes = new TextEncoder().encode(arg + '\0');
    const text = Module._malloc(bytes.length);
    Module.HEAPU8.set(bytes, text);
    Module.HEAP32[(at >> 2) + i] = text;
  });
  Module.HEAP32[(at >> 2) + argv.length] = 0;
  return Module.ccall('main', 'number', ['number', 'number'], [argv.length, at], { async: true });
}

async function prepare() {
  try {
    await loadPack();
    await loadLauncherFiles();
  } catch (e) {
    status(String(e.message || e));
    out('load failed: ' + (e.message || e));
    return report('LOADFAIL');
  }
  if (testMode) {
    // Progress in the log, for a run that never ends.
    setInterval(() => out(`frames: ${frames.length} after ${((performance.now() - started) / 1000).toFixed(0)} s`), 10000);
    return play();
  }
  status('Ready');
  const button = document.getElementById('play');
  button.hidden = false;
  button.onclick = play;
}

var Module = {
  canvas: document.getElementById('canvas'),
  noInitialRun: true,
  print: out,
  printErr: text => out('ERR: ' + text),
  savePicture,
  onFrame: () => frames.push(performance.now()),
  onRuntimeInitialized: prepare,
  onExit: code => report('EXIT ' + code),  // exit() called by the program itself
  onAbort: what => report('ABORT ' + what),
};
window.addEventListener('error', e => report('JSERROR ' + e.message));
