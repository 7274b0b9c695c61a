// The sound library's six operations over chiptune3's worklet (libopenmpt in an AudioWorklet).
// The worklet's two scripts come out of the pack with the module, so nothing is fetched once the
// prompt is offered: after the start gesture the player starts from memory.

// As on the desktop: Amiga channels panned hard left and right, narrowed to 60 % separation;
// the module repeats forever.
const stereoSeparationPercent = 60;
const moduleHandle = 1;
const workletName = 'chiptune3/chiptune3.worklet.js';
const libraryName = 'chiptune3/libopenmpt.worklet.js';
const libraryImport = "from './libopenmpt.worklet.js'";
const processorName = 'tunnel-player';
// How often the player tells the page where the music is; between two reports the page follows
// the audio clock.
const positionIntervalSeconds = 0.25;

// Added to chiptune3's worklet, whose processor class (MPT) it extends: the module is read and
// held at its start, paused, in one message (so that no sound can be made before the first
// frame lets it go), and the position is told a few times a second with the audio clock's time
// at which it is reached, instead of after every 128 samples.
const playerExtension = `
class TunnelPlayer extends MPT {
  constructor() {
    super();
    this.toldAt = -Infinity;
    const post = this.port.postMessage.bind(this.port);
    this.port.postMessage = (message) => {
      if (message && message.cmd === 'pos') {
        if (currentTime - this.toldAt < ${positionIntervalSeconds}) return;
        this.toldAt = currentTime;
        message = { cmd: 'pos', pos: message.pos, time: currentTime + 128 / sampleRate };
      }
      post(message);
    };
  }
  handleMessage_(message) {
    if (message.data.cmd === 'ready') {
      this.play(message.data.val, true);
      if (this.modulePtr) this.meta();
      return;
    }
    super.handleMessage_(message);
  }
}
registerProcessor('${processorName}', TunnelPlayer);
`;

// Why this page cannot have sound at all, or '' when it may: browsers give Web Audio's worklets
// only to secure pages (HTTPS, or http from this machine).
export function soundUnavailable() {
  if (!window.isSecureContext) {
    return `sound needs HTTPS or localhost; this page came over plain http from ${location.host}`;
  }
  if (typeof AudioContext !== 'function' || typeof AudioWorkletNode !== 'function') {
    return 'this browser has no Web Audio worklets';
  }
  return '';
}

export class PageSound {
  // onFailure(why) is told when the player cannot play the module after all, which only shows
  // once the player has started and read it.
  constructor(onFailure) {
    this.files = new Map(); // the pack's files by name: the module and the worklet's scripts
    this.onFailure = onFailure;
    this.why = '';
    this.context = null;
    this.node = null;
    this.module = null;
    this.pending = false; // play() was asked for before the worklet was ready
    this.told = null; // the module's position in seconds and the audio clock's time of it, as last told
    this.startedAt = null; // the audio clock's time of the module's start, once told
    this.clockRead = 0; // the audio clock's last reading: it never goes back
    this.urls = [];
    // Settles once the worklet has read the module and the output runs, or the player has
    // failed: the frames start then, so that the pictures never run ahead of the music.
    this.ready = new Promise((resolve) => {
      this.markReady = resolve;
    });
    this.metadata = false;
  }

  init(frequency) {
    this.why = soundUnavailable();
    if (this.why) return 0;
    try {
      this.context = new AudioContext({ sampleRate: frequency });
      this.context.addEventListener('statechange', () => this.checkReady());
      this.startWorklet();
      return 1;
    } catch (error) {
      this.why = `Web Audio: ${error.message ?? error}`;
      this.close();
      return 0;
    }
  }

  // The worklet from memory: its import of the library is pointed at the library's own blob.
  startWorklet() {
    const library = this.files.get(libraryName);
    const worklet = this.files.get(workletName);
    if (!library || !worklet) throw new Error('the music player is missing from the pack');
    const text = new TextDecoder().decode(worklet);
    if (!text.includes(libraryImport)) throw new Error('the music player does not import its library as expected');
    const libraryUrl = this.blobUrl(library);
    const workletUrl = this.blobUrl(text.replace(libraryImport, `from '${libraryUrl}'`) + playerExtension);
    this.context.audioWorklet
      .addModule(workletUrl)
      .then(() => {
        if (this.context.state === 'closed') return;
        this.node = new AudioWorkletNode(this.context, processorName, {
          numberOfInputs: 0,
          numberOfOutputs: 1,
          outputChannelCount: [2],
        });
        this.node.port.onmessage = (message) => this.heard(message.data);
        this.node.port.postMessage({
          cmd: 'config',
          val: { repeatCount: -1, stereoSeparation: stereoSeparationPercent, interpolationFilter: 0 },
        });
        this.node.connect(this.context.destination);
        if (this.pending) this.play(moduleHandle);
      })
      .catch((error) => this.failed(`the music player could not be started (${error.message ?? error})`));
  }

  blobUrl(bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
    this.urls.push(url);
    return url;
  }

  heard(data) {
    if (data.cmd === 'pos') {
      this.told = { position: data.pos, time: data.time };
      this.startedAt ??= data.time - data.pos;
    } else if (data.cmd === 'meta') {
      this.metadata = true;
      this.checkReady();
    } else if (data.cmd === 'err') {
      const type = data.val;
      this.failed(type === 'ptr' || type === 'dur' ? 'cannot be loaded as a module' : `the player failed (${type})`);
    }
  }

  checkReady() {
    if (this.metadata && this.context?.state === 'running') this.markReady(true);
  }

  failed(why) {
    this.close();
    this.markReady(false);
    this.onFailure(why);
  }

  load(name) {
    const bytes = this.files.get(name);
    if (bytes === undefined) {
      this.why = 'No such file or directory';
      return 0;
    }
    this.module = bytes;
    return moduleHandle;
  }

  start() {
    this.context.resume().catch(() => {});
    return 1;
  }

  play(handle) {
    if (handle !== moduleHandle || this.module === null) return 0;
    if (this.node === null) {
      this.pending = true;
      return 1;
    }
    this.pending = false;
    // The worklet takes the bytes over; the page keeps its own copy. The module is read now and
    // held at its start until the first frame is drawn (begin), so that both start together.
    this.node.port.postMessage({ cmd: 'ready', val: this.module.slice().buffer });
    return 1;
  }

  // The first frame is drawn: the music that play() readied runs from its start.
  begin() {
    this.node?.port.postMessage({ cmd: 'unpause' });
  }

  free() {
    this.node?.port.postMessage({ cmd: 'stop' });
    this.close();
    return 1;
  }

  failure() {
    return this.why;
  }

  // Closes the output and lets go of the worklet's scripts, whatever state they are in; the page
  // calls it on every way the run ends, so that no AudioContext stays open.
  close() {
    const context = this.context;
    if (context && context.state !== 'closed') context.close().catch(() => {});
    for (const url of this.urls) URL.revokeObjectURL(url);
    this.urls = [];
    this.markReady(false);
  }

  // The context time being heard now: the output's own timestamp carried forward to this moment,
  // but never past what has been rendered less the output's latency (a starved audio thread
  // stalls the rendering while the timestamp would run on), and never back: a fresh timestamp
  // can put it a little behind the last reading.
  audioClock() {
    const rendered = this.context.currentTime - (this.context.outputLatency || 0);
    const stamp = this.context.getOutputTimestamp?.();
    const now = !stamp || !(stamp.performanceTime > 0) ? rendered : Math.min(rendered, stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000);
    this.clockRead = Math.max(this.clockRead, now);
    return this.clockRead;
  }

  // The music's position in seconds where it is being heard: the last position told, moved on by
  // the audio clock since (0 until the music has started).
  get position() {
    if (this.told === null || this.context === null) return 0;
    return Math.max(0, this.told.position + this.audioClock() - this.told.time);
  }

  // For the page's status: whether the output runs.
  get state() {
    return this.context?.state ?? 'none';
  }
}
