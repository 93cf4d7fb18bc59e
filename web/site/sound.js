// Sounds: one voice; a new sound cuts off the one playing.

const sound = {
  context: null,
  buffers: new Map(),
  voice: null,
  warned: false,
  // The sounds' loads, each ending whether or not it worked.
  loads: Promise.resolve(),

  // Browsers start audio only after a gesture: the first key or click.
  start() {
    if (this.context) {
      if (this.context.state !== "running") this.context.resume().catch(() => {});
      return;
    }
    try {
      this.context = new AudioContext();
    } catch {
      return;
    }
    this.loads = Promise.all(["fire.wav", "applause.wav"].map((name) =>
      fetch(name)
        .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.status))))
        .then((data) => this.context.decodeAudioData(data))
        .then((buffer) => this.buffers.set(name, buffer))
        .catch(() => {})));  // a missing or unplayable file stays silent
  },

  play(name) {
    note("sound", name);
    if (!this.context || this.context.state !== "running") {
      if (!this.warned) console.info("Quellon: the browser lets the page play sound only after a key; silent until then.");
      this.warned = true;
      return;
    }
    const buffer = this.buffers.get(name);
    if (!buffer) return;
    try {
      this.voice?.stop();
    } catch {}
    this.voice = this.context.createBufferSource();
    this.voice.buffer = buffer;
    this.voice.connect(this.context.destination);
    this.voice.start();
  },
};
