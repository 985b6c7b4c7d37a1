// The page's side of the browser build: loads the data pack (with a progress
// bar) and the launcher's bitmaps into the program's file system, decodes
// the music for Web Audio, turns the page's choices and the address's query
// string into the command line, and starts the show on Play (at once in test
// mode). Screenshots the program takes come here as RGBA and are stored as
// PNG or JPEG: posted to the test server in test mode, downloaded otherwise.
'use strict';

const query = new URLSearchParams(location.search);
const testMode = query.has('test');
const packUrl = query.get('pack') || 'mirelune.pack.json';
const dataFolder = '/data';
// The launcher's bitmaps, read before the program skips the launcher.
const launcherFiles = ['skin.bmp', 'bup.bmp', 'bdown.bmp', 'cup.bmp', 'cdown.bmp'];
const log = [];
const pending = [];     // screenshots still being encoded or posted
const frames = [];      // each presented frame: performance.now(), the show's part and time
let started = 0;        // performance.now() when main was called
const pageStart = performance.now();

function out(text) { log.push(text); console.log(text); }
function status(text) { document.getElementById('status').textContent = text; }

// ?scene=6&fixed-fps=30&screenshot=6:1:a.png&headless gives
// --skip-launcher --windowed --scene 6 --fixed-fps 30 --screenshot 6:1:a.png
// --headless. The page cannot switch the display's mode: the show plays in
// the canvas at the chosen size, which fullscreen scales to the screen. The
// page's choices give --size and --design unless the address names them.
function commandLine() {
  const args = ['--skip-launcher'];
  if (!query.has('fullscreen') && !query.has('desktop')) args.push('--windowed');
  if (!testMode && !query.has('size')) args.push('--size', document.getElementById('size').value);
  if (!testMode && !query.has('design'))
    args.push('--design', document.getElementById('design').checked ? 'on' : 'off');
  for (const [key, value] of query) {
    if (key === 'test' || key === 'pack' || key === 'escape') continue;
    args.push('--' + key);
    if (value !== '') args.push(value);
  }
  return args;
}

// Web Audio in place of the desktop's mixer (src/web/MusicWeb.cpp calls
// Module.music). Every Ogg file of the data set is decoded once it is in the
// file system; a stream starts on the audio clock the moment the show asks
// for it (a sound still being decoded joins at the point it would have
// reached), loops, and takes volume changes at once.
const sound = {
  context: null,
  gain: null,
  decoding: new Map(),  // file name -> Promise of its AudioBuffer
  decoded: new Map(),   // file name -> AudioBuffer
  playing: null,        // { name, askedAt (audio clock), source }
  drift: [],            // test mode: audio position minus scene time, first scene
  driftScene: 0,
};

function startAudioContext() {
  if (sound.context) return;
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  sound.context = new Context({ sampleRate: 44100 });
  sound.gain = sound.context.createGain();
  sound.gain.connect(sound.context.destination);
}

function decodeSounds() {
  if (!sound.context) return;
  for (const name of Module.FS.readdir(dataFolder)) {
    if (!name.toLowerCase().endsWith('.ogg')) continue;
    const bytes = Module.FS.readFile(dataFolder + '/' + name);
    const decoding = sound.context.decodeAudioData(bytes.buffer).then(buffer => {
      sound.decoded.set(name, buffer);
      return buffer;
    }, e => { out('cannot decode ' + name + ': ' + e); return null; });
    sound.decoding.set(name, decoding);
  }
}

function soundFor(name) {
  if (sound.decoding.has(name)) return name;
  const ogg = name.replace(/\.[^./]*$/, '') + '.ogg';  // music.wma is in the pack as music.ogg
  return sound.decoding.has(ogg) ? ogg : null;
}

const music = {
  play(name) {
    this.stop();
    const ctx = sound.context;
    const file = ctx && soundFor(name);
    if (!file) return;
    sound.gain.gain.setValueAtTime(1, ctx.currentTime);
    const playing = { name, askedAt: ctx.currentTime, source: null };
    sound.playing = playing;
    const start = buffer => {
      if (!buffer || sound.playing !== playing) return;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.loop = true;
      source.connect(sound.gain);
      source.start(0, (ctx.currentTime - playing.askedAt) % buffer.duration);
      playing.source = source;
    };
    if (sound.decoded.has(file)) start(sound.decoded.get(file));
    else sound.decoding.get(file).then(start);
  },
  volume(value) {
    if (sound.context) sound.gain.gain.setValueAtTime(value, sound.context.currentTime);
  },
  stop() {
    if (sound.playing && sound.playing.source) sound.playing.source.stop();
    sound.playing = null;
  },
};

// Each presented frame; in the first scene the show's music plays in, how
// far the music has gone against the scene's own clock.
// ?escape=S:T (tests) presses Escape at the first frame of scene S at
// scene time >= T, as a user's key would reach the program.
const escapeAt = query.has('escape') ? query.get('escape').split(':').map(Number) : null;
let escapePressed = 0;

function pressEscape(type) {
  document.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true }));
}

function onFrame(scene, time) {
  frames.push({ at: performance.now(), scene, time });
  if (escapeAt && !escapePressed && scene === escapeAt[0] && time >= escapeAt[1]) {
    escapePressed = performance.now();
    out(`Escape pressed at scene ${scene}, ${time.toFixed(2)} s`);
    pressEscape('keydown');
    setTimeout(() => pressEscape('keyup'), 100);
  }
  const playing = sound.playing;
  if (!testMode || !playing || playing.name !== 'music.wma' || scene < 1) return;
  if (!sound.driftScene) sound.driftScene = scene;
  if (scene === sound.driftScene && playing.source)
    sound.drift.push(sound.context.currentTime - playing.askedAt - time);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[sorted.length >> 1] : null;
}

async function report(result) {
  await Promise.allSettled(pending);
  const intervals = frames.slice(1).map((f, i) => f.at - frames[i].at);
  const scenes = {};  // frame intervals by the scene of the frame that ends them
  frames.slice(1).forEach((f, i) => {
    if (f.scene >= 1 && frames[i].scene === f.scene) (scenes[f.scene] = scenes[f.scene] || []).push(intervals[i]);
  });
  const firstScene = frames.find(f => f.scene >= 1);
  const timing = {
    loadMs: started - pageStart,
    firstFrameMs: frames.length ? frames[0].at - started : null,
    firstSceneFrameMs: firstScene ? firstScene.at - pageStart : null,
    frames: frames.length,
    meanFrameMs: intervals.length ? intervals.reduce((a, b) => a + b, 0) / intervals.length : null,
    medianFrameMs: median(intervals),
    longestFrameMs: intervals.length ? Math.max(...intervals) : null,
    escapeToEndMs: escapePressed ? performance.now() - escapePressed : null,
    // Memory: the program's heap at the end, and the decoded sound.
    heapMb: Module.HEAPU8 ? Module.HEAPU8.length / 1048576 : null,
    soundMb: [...sound.decoded.values()].reduce((a, b) => a + b.length * b.numberOfChannels * 4, 0) / 1048576,
    sceneEnds: Object.fromEntries(frames.filter(f => f.scene >= 1).map(f => [f.scene, f.time])),
    sceneMedianMs: Object.fromEntries(Object.entries(scenes).map(([n, v]) => [n, median(v)])),
  };
  out('timing ' + JSON.stringify(timing));
  const music = {
    context: sound.context ? sound.context.state : 'none',
    scene: sound.driftScene,
    samples: sound.drift.length,
    medianDrift: median(sound.drift),
    smallestDrift: sound.drift.length ? Math.min(...sound.drift) : null,
    largestDrift: sound.drift.length ? Math.max(...sound.drift) : null,
  };
  out('music ' + JSON.stringify(music));
  if (testMode)
    await fetch('/post/done', { method: 'POST', body: JSON.stringify({ status: result, log, timing, music }) });
  else finished();
}

// The last frame stays in the canvas; the page offers the show again.
function finished() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  const again = document.getElementById('end');
  again.hidden = false;
  again.onclick = () => location.reload();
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

// Where the pack is and how large: mirelune.pack.json names the gzipped
// pack and gives both sizes; a pack named directly (?pack=mirelune.pack) is
// taken as it is, its size from the response.
async function packSource() {
  if (!packUrl.endsWith('.json')) return { url: packUrl, size: 0, compressedSize: 0 };
  const response = await fetch(packUrl);
  if (!response.ok) throw new Error(packUrl + ': ' + response.status);
  const manifest = await response.json();
  return { url: new URL(manifest.file, new URL(packUrl, location.href)).href,
           size: manifest.size, compressedSize: manifest.compressedSize };
}

// The pack streamed straight into the program's memory, unpacked on the way
// (DecompressionStream) unless the server already did (a server that sends
// .gz files with Content-Encoding: gzip). The bar follows the bytes fetched.
async function loadPack() {
  const source = await packSource();
  const response = await fetch(source.url);
  if (!response.ok) throw new Error(source.url + ': ' + response.status);
  const decoded = /gzip/i.test(response.headers.get('Content-Encoding') || '');
  const gzipped = source.url.endsWith('.gz') && !decoded;
  const size = source.size || Number(response.headers.get('Content-Length'));
  if (!size) throw new Error(source.url + ': no length');
  const fetchedSize = gzipped ? source.compressedSize : size;
  let fetched = 0;
  let body = response.body.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      fetched += chunk.length;
      if (fetchedSize) document.getElementById('fill').style.width = Math.min(100, 100 * fetched / fetchedSize) + '%';
      controller.enqueue(chunk);
    },
  }));
  if (gzipped) {
    if (typeof DecompressionStream === 'undefined') throw new Error('this browser cannot unpack the data (no DecompressionStream)');
    body = body.pipeThrough(new DecompressionStream('gzip'));
  }
  const at = Module._malloc(size);
  if (!at) throw new Error('no memory for the data pack');
  const reader = body.getReader();
  let done = 0;
  for (;;) {
    const chunk = await reader.read();
    if (chunk.done) break;
    if (done + chunk.value.length > size) throw new Error(source.url + ': longer than announced');
    Module.HEAPU8.set(chunk.value, at + done);  // HEAPU8 anew: memory may have grown
    done += chunk.value.length;
  }
  if (done !== size) throw new Error(source.url + ': cut short');
  out(`pack: ${fetched} bytes fetched, ${size} unpacked`);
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
  if (!testMode && document.getElementById('fullscreen').checked) {
    // Escape then reaches the show instead of leaving fullscreen (where the
    // browser can), as it does on the desktop.
    document.body.requestFullscreen()
      .then(() => navigator.keyboard && navigator.keyboard.lock && navigator.keyboard.lock(['Escape']))
      .catch(() => {});
  }
  document.getElementById('canvas').focus();
  if (sound.context) sound.context.resume();  // a click may start sound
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
    startAudioContext();
    await loadPack();
    await loadLauncherFiles();
    decodeSounds();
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
  document.getElementById('choices').hidden = false;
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
  onFrame,
  music,
  onRuntimeInitialized: prepare,
  onExit: code => report('EXIT ' + code),  // exit() called by the program itself
  onAbort: what => report('ABORT ' + what),
};
window.addEventListener('error', e => report('JSERROR ' + e.message));
