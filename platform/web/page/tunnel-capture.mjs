#!/usr/bin/env node
// tunnel-capture for the WebAssembly core: the demo's frames under virtual time in node, with the
// command line and the log of the Linux tunnel-capture, so that the two logs can be compared.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Core } from './core.js';

const exitUsage = 2;
const exitOutput = 3;
const endPartNumber = 10;
const endPartShownTicks = 250;
const maxTicksToEndPart = 180000;
const maxFramesToEndPart = 2000000;
const int32Max = 2147483647;

const usage = `usage: tunnel-capture.mjs [--dir D] [--frames N] [--ticks T | --tick-file F]
                          [--every K | --only N,N,...] [--raw DIR] [--log FILE] [--quiet]
Runs the WebAssembly core under node without a page under virtual time and writes its frames.
  --dir D          run directory holding data/ and galaxy.mod (default: current)
  --frames N       frames to run (default: until the last part has shown for 5 s)
  --ticks T        frameTicks of every frame after the first (default 1.0 = 50 fps)
  --tick-file F    frameTicks of frame i from line i of F (line 0 is ignored)
  --every K        write pictures of frames 0, K, 2K, ... (default 1)
  --only N,N,...   write pictures of these frames only
  --raw DIR        frame_NNNNNN.rgb565: the 128000 bytes shown, little-endian
  --log FILE       per frame: index, frameTicks, partNumber, partClock, FNV-1a hash
  --quiet          accepted for the Linux tool's command lines; nothing is shown anyway
PNG pictures, music and video are written by the Linux tunnel-capture.
Exit status: 0 done, 2 bad command line, 3 an output could not be written;
bad data ends with the demo's own statuses (22, 66, 67).
`;

// A bad command line (named with a pointer to --help), and a run that cannot start or go on.
class UsageError extends Error {}
class RunError extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

// A whole number in [low, high], written in decimal with nothing around it.
function parseInteger(text, low, high) {
  if (!/^[0-9]+$/.test(text)) return null;
  const value = Number(text);
  return value >= low && value <= high ? value : null;
}

// A frameTicks value as strtod reads a decimal number, rounded once to float, finite and not
// negative; white space around it is allowed.
function parseTickValue(text) {
  const match = /^[ \t\n\v\f\r]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)[ \t\r\n]*$/.exec(text);
  if (!match) return null;
  const value = Math.fround(Number(match[1]));
  if (!Number.isFinite(value) || value < 0) return null;
  return value === 0 ? 0 : value; // "-0" reads as 0
}

function parseOptions(argv) {
  const options = { dir: '', frames: -1, ticks: 1, tickFile: '', every: 1, only: [], raw: '', log: '', help: false };
  const valued = new Set(['--dir', '--frames', '--ticks', '--tick-file', '--every', '--only', '--raw', '--log']);
  const seen = new Set();
  let ticksGiven = false;
  let everyGiven = false;
  for (let i = 0; i < argv.length; ++i) {
    let name = argv[i];
    let value;
    const equals = name.indexOf('=');
    if (name.startsWith('--') && equals >= 0) {
      value = name.slice(equals + 1);
      name = name.slice(0, equals);
    }
    if (name === '--help' || name === '-h') {
      options.help = true;
      continue;
    }
    if (name === '--quiet') {
      if (value !== undefined) throw new UsageError('--quiet takes no value');
      continue;
    }
    if (!valued.has(name)) throw new UsageError(`unknown argument "${argv[i]}"`);
    if (seen.has(name)) throw new UsageError(`${name} given twice`);
    seen.add(name);
    if (value === undefined) {
      if (i + 1 >= argv.length) throw new UsageError(`${name} needs a value`);
      value = argv[++i];
    }
    if (value === '') throw new UsageError(`${name} needs a value`);

    if (name === '--dir') {
      options.dir = value;
    } else if (name === '--frames') {
      options.frames = parseInteger(value, 1, int32Max);
      if (options.frames === null) throw new UsageError(`--frames needs a whole number from 1 to 2147483647, not "${value}"`);
    } else if (name === '--ticks') {
      options.ticks = parseTickValue(value);
      if (options.ticks === null) throw new UsageError(`--ticks needs a finite number of ticks, 0 or more, not "${value}"`);
      ticksGiven = true;
    } else if (name === '--tick-file') {
      options.tickFile = value;
    } else if (name === '--every') {
      options.every = parseInteger(value, 1, int32Max);
      if (options.every === null) throw new UsageError(`--every needs a whole number from 1 up, not "${value}"`);
      everyGiven = true;
    } else if (name === '--only') {
      options.only = value.split(',').map((item) => parseInteger(item, 0, int32Max));
      if (options.only.includes(null)) throw new UsageError(`--only needs frame numbers separated by commas, not "${value}"`);
    } else if (name === '--raw') {
      options.raw = value;
    } else if (name === '--log') {
      options.log = value;
    }
  }
  if (options.help) return options;
  if (ticksGiven && options.tickFile) throw new UsageError('--ticks and --tick-file cannot be given together');
  if (everyGiven && options.only.length) throw new UsageError('--every and --only cannot be given together');
  if (options.frames < 0 && !options.tickFile && options.ticks === 0) {
    throw new UsageError('with --ticks 0 the sequence never advances; give --frames');
  }
  return options;
}

// One value a line, line i for frame i; line 0 is not read (frame 0 always runs with 0 ticks);
// blank lines only at the end.
function loadTickFile(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'latin1');
  } catch {
    throw new RunError(`${file}: cannot be opened`, exitUsage);
  }
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  const ticks = [];
  let firstBlank = -1;
  lines.forEach((line, number) => {
    const blank = /^[ \t\r]*$/.test(line);
    if (number > 0 && blank) {
      if (firstBlank < 0) firstBlank = number;
      return;
    }
    if (firstBlank >= 0) throw new RunError(`${file}: line ${firstBlank} is empty`, exitUsage);
    const value = number > 0 ? parseTickValue(line) : 0;
    if (value === null) {
      throw new RunError(`${file}: line ${number} is not a finite number of ticks, 0 or more: "${line}"`, exitUsage);
    }
    ticks.push(value);
  });
  if (ticks.length === 0) throw new RunError(`${file}: the file is empty`, exitUsage);
  return ticks;
}

// Every regular file of the run directory the demo may read: data/ and galaxy.mod.
function readRunFiles(dir) {
  const files = new Map();
  const walk = (relative) => {
    let entries;
    try {
      entries = fs.readdirSync(path.join(dir, relative), { withFileTypes: true });
    } catch {
      return;
    }
    for (const entry of entries) {
      const name = relative ? `${relative}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(name);
      else if (entry.isFile()) files.set(name, fs.readFileSync(path.join(dir, name)));
    }
  };
  walk('data');
  const module = path.join(dir, 'galaxy.mod');
  if (fs.existsSync(module) && fs.statSync(module).isFile()) files.set('galaxy.mod', fs.readFileSync(module));
  return files;
}

// Stands in for the sound output, as the Linux capture's offline sound table does: the module
// must be there, nothing is played.
function offlineSound(files) {
  return {
    why: '',
    init: () => 1,
    load(name) {
      if (files.has(name)) return 1;
      this.why = 'No such file or directory';
      return 0;
    },
    start: () => 1,
    play: () => 1,
    free: () => 1,
    failure() {
      return this.why;
    },
  };
}

function writeOut(stream, text) {
  try {
    fs.writeSync(stream, text);
  } catch {
    // Standard output closed: the status still tells how the run went.
  }
}

function flush(log, text, name) {
  try {
    fs.writeSync(log, text);
  } catch (error) {
    throw new RunError(`${name}: write failed: ${error.message}`, exitOutput);
  }
  return '';
}

async function capture(options) {
  const schedule = options.tickFile ? loadTickFile(options.tickFile) : null;
  const ticksFor = (frame) => (frame === 0 ? 0 : schedule ? schedule[frame] : options.ticks);
  const scheduleLength = schedule ? schedule.length : -1;
  if (options.frames > 0 && schedule && options.frames > scheduleLength) {
    throw new RunError(`${options.tickFile} has ticks for ${scheduleLength} frames, fewer than --frames ${options.frames}`, exitUsage);
  }
  const runDir = options.dir || '.';
  if (!fs.existsSync(runDir) || !fs.statSync(runDir).isDirectory()) {
    throw new RunError(`cannot enter the run directory ${runDir}: No such file or directory`, exitUsage);
  }

  const files = readRunFiles(runDir);
  const here = path.dirname(fileURLToPath(import.meta.url));
  const core = await Core.load({
    wasmBinary: fs.readFileSync(path.join(here, 'tunnel-core.wasm')),
    sound: offlineSound(files),
    print: (line) => writeOut(1, `${line}\n`),
    printErr: (line) => writeOut(2, `${line}\n`),
  });
  for (const [name, bytes] of files) core.addFile(name, bytes);
  if (!core.startUp() || !core.startMusic()) return core.status;
  core.setClock(0);
  core.beginFrames();

  let log = null;
  try {
    if (options.raw) fs.mkdirSync(options.raw, { recursive: true });
    if (options.log) log = fs.openSync(options.log, 'w');
  } catch (error) {
    throw new RunError(error.message, exitOutput);
  }
  const only = new Set(options.only);
  const untilEndPart = options.frames < 0;
  const frameLimit = untilEndPart ? scheduleLength : options.frames;
  let tickSum = 0;
  let inEndPart = false;
  let endPartStart = 0;
  let logText = '';
  for (let frame = 0; frameLimit < 0 || frame < frameLimit; ++frame) {
    const ticks = ticksFor(frame);
    if (untilEndPart) {
      if (inEndPart && tickSum + ticks - endPartStart >= endPartShownTicks) break;
      if (!inEndPart && (tickSum > maxTicksToEndPart || frame >= maxFramesToEndPart)) {
        throw new RunError(`the run has not reached its last part after ${frame} frames; give --frames`, exitUsage);
      }
    }
    // The virtual clock: 20 ms a tick over the sum of the ticks so far, in double, floored, as a
    // 32-bit count.
    tickSum += ticks;
    core.setClock(Math.floor(20 * tickSum) % 4294967296);
    core.captureFrame(ticks);

    if (log !== null) {
      logText += core.logLine(frame, ticks);
      if (logText.length > 1 << 16) logText = flush(log, logText, options.log);
    }
    const wanted = only.size ? only.has(frame) : frame % options.every === 0;
    if (options.raw && wanted) {
      const name = path.join(options.raw, `frame_${String(frame).padStart(6, '0')}.rgb565`);
      const pixels = core.chunkyBuffer();
      try {
        fs.writeFileSync(name, new Uint8Array(pixels.buffer, pixels.byteOffset, pixels.byteLength));
      } catch (error) {
        throw new RunError(`${name}: cannot be written: ${error.message}`, exitOutput);
      }
    }
    if (core.partNumber() === endPartNumber && !inEndPart) {
      inEndPart = true;
      endPartStart = tickSum;
    }
  }
  if (log !== null) {
    flush(log, logText, options.log);
    fs.closeSync(log);
  }
  return 0;
}

async function main(argv) {
  let options;
  try {
    options = parseOptions(argv);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    console.error(`tunnel-capture: ${error.message} (tunnel-capture.mjs --help lists the options)`);
    return exitUsage;
  }
  if (options.help) {
    process.stdout.write(usage);
    return 0;
  }
  try {
    return await capture(options);
  } catch (error) {
    if (!(error instanceof RunError)) throw error;
    console.error(`tunnel-capture: ${error.message}`);
    return error.status;
  }
}

process.exitCode = await main(process.argv.slice(2));
