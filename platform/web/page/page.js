// The page: fetches the core and its files, starts on a gesture, shows each frame in a canvas
// and ends on a key, as the desktop window does.
import { Core } from './core.js';
import { PageSound } from './sound.js';

const width = 320;
const height = 200;

const canvas = document.getElementById('screen');
const message = document.getElementById('message');
const detail = document.getElementById('detail');
const fullscreenButton = document.getElementById('fullscreen');
const context2d = canvas.getContext('2d', { alpha: false });

// What the page is doing, for the curious and for the browser test.
const status = {
  state: 'loading', // loading, ready, starting, running, ended, failed
  frames: 0,
  exitStatus: null,
  line: '',
  sound: null,
  get audioState() {
    return this.sound?.state ?? 'none';
  },
  get musicPosition() {
    return this.sound?.position ?? 0;
  },
};
window.tunnelDemo = status;

function say(text, more = '') {
  message.textContent = text;
  detail.textContent = more;
  document.body.dataset.state = status.state;
}

// ---------------------------------------------------------------------------------------------
// Presenting: RGB565 to RGBA through a table of every 16-bit colour, into one ImageData a frame.

const image = new ImageData(width, height);
const imageWords = new Uint32Array(image.data.buffer);
const rgbaOf = new Uint32Array(65536);
for (let colour = 0; colour < 65536; ++colour) {
  // Bit replication widens each channel so that its largest value becomes 255.
  const r5 = colour >> 11;
  const g6 = (colour >> 5) & 63;
  const b5 = colour & 31;
  const r = (r5 << 3) | (r5 >> 2);
  const g = (g6 << 2) | (g6 >> 4);
  const b = (b5 << 3) | (b5 >> 2);
  // Little-endian words: the bytes R, G, B, A in memory.
  rgbaOf[colour] = ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;
}

function present(core) {
  const pixels = core.chunkyBuffer();
  for (let i = 0; i < pixels.length; ++i) imageWords[i] = rgbaOf[pixels[i]];
  context2d.putImageData(image, 0, 0);
}

// The largest whole multiple of 320x200 in device pixels that fits the window, so that every
// pixel of the demo is a square of whole screen pixels; below 1x the picture is scaled to fit.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const across = (window.innerWidth * ratio) / width;
  const down = (window.innerHeight * ratio) / height;
  const fit = Math.min(across, down);
  const scale = fit >= 1 ? Math.floor(fit) : fit;
  canvas.style.width = `${(width * scale) / ratio}px`;
  canvas.style.height = `${(height * scale) / ratio}px`;
}
window.addEventListener('resize', fitCanvas);
fitCanvas();

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}
// The pointer and the fullscreen button show while the mouse moves, and hide when it rests.
let restTimer = 0;
function wake() {
  document.body.classList.add('awake');
  clearTimeout(restTimer);
  restTimer = setTimeout(() => document.body.classList.remove('awake'), 2000);
}
window.addEventListener('pointermove', wake);

fullscreenButton.addEventListener('click', (event) => {
  event.stopPropagation();
  toggleFullscreen();
});

// ---------------------------------------------------------------------------------------------
// Loading

// The files the core reads, by the path it asks for. A file that cannot be fetched is left out:
// the core then finds it missing, exactly as on disk.
async function fetchFiles() {
  const response = await fetch('files.json');
  if (!response.ok) throw new Error(`files.json: ${response.status} ${response.statusText}`);
  const paths = await response.json();
  const files = new Map();
  await Promise.all(
    paths.map(async (path) => {
      try {
        const file = await fetch(path);
        if (file.ok) files.set(path, new Uint8Array(await file.arrayBuffer()));
      } catch {
        // Left out: reported by the core when it asks for the file.
      }
    }),
  );
  return files;
}

// Standard output to the console as on a terminal; a failure's line is kept for the page too.
function print(line) {
  console.log(line);
}
function printError(line) {
  status.line = line;
  console.error(line);
}

function fail(core) {
  status.state = 'failed';
  status.exitStatus = core.status;
  canvas.hidden = true;
  fullscreenButton.hidden = true;
  say(status.line || `The demo stopped with status ${core.status}.`, `Exit status ${core.status}.`);
}

function end(core) {
  status.state = 'ended';
  status.exitStatus = core.status;
  canvas.hidden = true;
  fullscreenButton.hidden = true;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  say('The demo has ended.', 'Reload the page to watch it again.');
}

function waitForGesture() {
  return new Promise((resolve) => {
    const start = (event) => {
      // A modifier pressed alone (Alt-Tab, say) is no gesture to start on.
      if (event.type === 'keydown' && isModifier(event)) return;
      event.preventDefault();
      window.removeEventListener('keydown', start);
      window.removeEventListener('pointerdown', start);
      resolve();
    };
    window.addEventListener('keydown', start);
    window.addEventListener('pointerdown', start);
  });
}

function isModifier(event) {
  return ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'Fn'].includes(event.key);
}

// ---------------------------------------------------------------------------------------------
// The run

function run(core) {
  window.addEventListener('keydown', (event) => {
    if (status.state !== 'running' || isModifier(event) || event.repeat) return;
    event.preventDefault();
    if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.metaKey && !event.altKey) {
      toggleFullscreen();
      return;
    }
    core.pressKey();
  });

  // Each display frame: the clock reads the frame's time, the core measures the last frame and
  // draws the next (or ends on a key), and the picture is shown.
  const frame = (time) => {
    if (core.ended) return;
    core.setClock(Math.floor(time));
    if (!core.frame()) {
      if (core.status === 0) end(core);
      else fail(core);
      return;
    }
    present(core);
    ++status.frames;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function main() {
  say('Tunnel demo', 'Loading…');
  const sound = new PageSound(new Map(), (why) => {
    if (!core.ended && core.musicFailed(why) === false) fail(core);
  });
  status.sound = sound;
  const [core, files] = await Promise.all([
    Core.load({ sound, print, printErr: printError }),
    fetchFiles(),
  ]);
  sound.files = files;

  for (const [path, bytes] of files) core.addFile(path, bytes);
  // Start-up as the desktop runs it before its window opens: a missing or short file ends here.
  if (!core.startUp()) {
    fail(core);
    return;
  }

  status.state = 'ready';
  say('Tunnel demo', 'click or press a key to start');
  await waitForGesture();

  // Sound may only start after a gesture; the frames start once the music does.
  status.state = 'starting';
  say('Tunnel demo', 'Starting…');
  if (!core.startMusic()) {
    fail(core);
    return;
  }
  await Promise.race([sound.ready, new Promise((resolve) => setTimeout(resolve, 5000))]);
  if (core.ended) return;
  core.setClock(Math.floor(performance.now()));
  core.beginFrames();

  status.state = 'running';
  say('', '');
  canvas.hidden = false;
  fullscreenButton.hidden = false;
  wake();
  run(core);
}

main().catch((error) => {
  status.state = 'failed';
  console.error(error);
  say('The demo could not be loaded.', String(error.message ?? error));
});
