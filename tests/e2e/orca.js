// Orca, the desktop's screen reader, beside the application in the end-to-end session: it
// runs with the settings Debian ships (a preferences folder of its own, empty), speaks
// through speech-dispatcher, and writes its debug log, where every utterance is a line
// "SPEECH OUTPUT: '…'". The tests press keys with xdotool and read what was said.

import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { waitFor } from './webdriver.js';

const run = promisify(execFile);

// "SPEECH OUTPUT: 'text'{voice}" for an utterance, "SPEECH OUTPUT: 'name ' {voice}" for the
// echo of a key (its name and the locking state, here always empty).
const UTTERANCE = /SPEECH OUTPUT: '(.*)'( ?)(?: voice=\S+)?\{[^{}]*\}$/;

/** The utterances of an Orca debug log in order; the echo of a key reads "[key name]". */
export function parseSpeech(log) {
  const spoken = [];
  for (const line of log.split(/\r?\n/)) {
    const match = UTTERANCE.exec(line);
    if (!match) continue;
    spoken.push(match[2] === ' ' ? `[${match[1].trim()}]` : match[1]);
  }
  return spoken;
}

/** Whether another Orca of this user runs: Orca itself refuses to start beside one. */
async function otherOrca() {
  try {
    await run('pgrep', ['-u', String(process.getuid()), '-x', 'orca']);
    return true;
  } catch {
    return false;
  }
}

export class Orca {
  /** Starts Orca in `env` (which must have the accessibility bridge on) and waits for it. */
  static async start(env) {
    await waitFor(async () => !(await otherOrca()), {
      timeout: 60000,
      what: 'no other Orca of this user (it refuses to start beside one)',
    });
    const dir = await mkdtemp(path.join(tmpdir(), 'veradin-orca-'));
    // Speech-dispatcher as Debian ships it, its sound sent to ALSA's null device: the
    // machine has no sound card, and without a sound device it loads no voice at all.
    const config = path.join(dir, 'config');
    await mkdir(path.join(config, 'speech-dispatcher'), { recursive: true });
    await writeFile(
      path.join(config, 'speech-dispatcher', 'speechd.conf'),
      'Include "/etc/speech-dispatcher/speechd.conf"\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n',
    );
    const orca = new Orca(path.join(dir, 'speech.log'));
    // Orca writes its debug log through a buffer that is flushed line by line only on a
    // terminal: under script(1) the log is the terminal, and script writes it out at once.
    const command = `exec orca --debug-file=/dev/tty --user-prefs ${path.join(dir, 'prefs')}`;
    orca.child = spawn('script', ['--quiet', '--flush', '--command', command, orca.log], {
      env: { ...env, XDG_CONFIG_HOME: config },
      stdio: 'ignore',
      detached: true,
    });
    orca.exited = new Promise((resolve) => orca.child.once('exit', resolve));
    await waitFor(async () => (await orca.spoken()).includes('Screen reader on.'), {
      timeout: 30000,
      what: `Orca to start (${orca.log})`,
    });
    const log = await readFile(orca.log, 'utf8');
    if (!log.includes('SPEECH: Using speech server factory')) {
      await orca.stop();
      throw new Error(`Orca found no speech server; see ${orca.log}`);
    }
    return orca;
  }

  constructor(log) {
    this.log = log;
    this.mark = 0;
  }

  async spoken() {
    try {
      return parseSpeech(await readFile(this.log, 'utf8'));
    } catch {
      return [];
    }
  }

  /**
   * Waits until Orca has been quiet for `quiet` ms (at most `timeout` ms) and returns
   * what it said since the previous call. Speech follows a key by a few hundred ms: the
   * page renders, the accessibility tree follows, Orca reads it.
   */
  async heard({ quiet = 1200, timeout = 10000 } = {}) {
    const start = Date.now();
    let count = (await this.spoken()).length;
    let changed = start;
    while (Date.now() - changed < quiet && Date.now() - start < timeout) {
      await sleep(100);
      const now = (await this.spoken()).length;
      if (now !== count) {
        count = now;
        changed = Date.now();
      }
    }
    const all = await this.spoken();
    const said = all.slice(this.mark);
    this.mark = all.length;
    return said;
  }

  /**
   * Waits until what Orca said since the previous call includes every one of `lines` (a
   * text, or a pattern one utterance matches), then for a moment of quiet, and returns
   * all of it; fails with what was said.
   */
  async said(lines, { timeout = 15000, quiet = 600 } = {}) {
    const start = Date.now();
    let heard = [];
    for (;;) {
      heard = (await this.spoken()).slice(this.mark);
      const has = (line) =>
        heard.some((said) => (line instanceof RegExp ? line.test(said) : said === line));
      if (lines.every(has)) break;
      if (Date.now() - start > timeout) {
        throw new Error(
          `Orca did not say ${JSON.stringify(lines)}; it said ${JSON.stringify(heard)}`,
        );
      }
      await sleep(100);
    }
    return this.heard({ quiet, timeout: quiet * 4 });
  }

  /** Forgets what was said so far: the next `heard` starts here. */
  async skip() {
    this.mark = (await this.spoken()).length;
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      // script and Orca under it, started as a process group of their own.
      process.kill(-this.child.pid, 'SIGTERM');
      const ended = await Promise.race([this.exited.then(() => true), sleep(5000)]);
      if (!ended) process.kill(-this.child.pid, 'SIGKILL');
    }
    await this.exited;
  }
}

/** The utterances without the echo of the keys pressed. */
export const withoutKeys = (said) => said.filter((line) => !/^\[.*\]$/.test(line));
