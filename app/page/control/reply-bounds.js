// How long the page waits for each native command's reply before it gives the job up. A
// reply can be lost (the native side could not hand it over, say with no file descriptor
// left), and a job waiting for it would hold up every job queued after it, Save and Quit
// among them. A command that shows a panel or a question waits for the user and has no
// bound; one that ends the process has none either.

const SECOND = 1000;

// Rough size of a project's JSON text: bytes per rated cell, as a save's message carries it.
const BYTES_PER_CELL = 24;
const SAVE_BASE_MS = 20 * SECOND;
// A large save also waits for the disk: ten more seconds per mebibyte.
const SAVE_MS_PER_MIB = 10 * SECOND;

const UNBOUNDED = new Set([
  'pick_open_path',
  'pick_save_path',
  'pick_export_path',
  'confirm_discard',
  'print_page',
  'exit_app',
]);

const BOUNDS_MS = {
  score_matrix: 15 * SECOND,
  carrying_rows: 60 * SECOND,
  lead_robustness: 60 * SECOND,
  load_project: 60 * SECOND,
  write_text_file: 60 * SECOND,
};

const DEFAULT_MS = 30 * SECOND;

function cellCount(project) {
  let cells = 0;
  for (const matrix of project?.matrices ?? []) {
    cells += (matrix.evidence?.length ?? 0) * Math.max(1, matrix.hypotheses?.length ?? 0);
  }
  return cells;
}

/** The bound in milliseconds for `command` called with `args`; null for none. */
export function replyBound(command, args = {}) {
  if (UNBOUNDED.has(command)) return null;
  if (command === 'save_project') {
    const mebibytes = (cellCount(args.project) * BYTES_PER_CELL) / (1024 * 1024);
    return SAVE_BASE_MS + Math.ceil(mebibytes) * SAVE_MS_PER_MIB;
  }
  return BOUNDS_MS[command] ?? DEFAULT_MS;
}

/** Whole seconds of `ms`, as the messages give them. */
export function seconds(ms) {
  return Math.round(ms / SECOND);
}

/** The failure of a command whose reply did not come within its bound. */
export class NoReply extends Error {
  constructor(command, ms) {
    super(`The application gave no answer to ${command} within ${seconds(ms)} seconds.`);
    this.command = command;
    this.ms = ms;
  }
}

/**
 * `reply` (a promise), or a rejection with NoReply once `ms` pass first. The timer goes with
 * the reply, so nothing is left waiting for a reply that comes or for one that never does.
 */
export function withinBound(reply, command, ms, clock = globalThis) {
  if (ms === null) return reply;
  return new Promise((resolve, reject) => {
    const timer = clock.setTimeout(() => reject(new NoReply(command, ms)), ms);
    // A timer of its own never keeps a process (the page tests') alive.
    timer?.unref?.();
    reply.then(
      (value) => {
        clock.clearTimeout(timer);
        resolve(value);
      },
      (failure) => {
        clock.clearTimeout(timer);
        reject(failure);
      },
    );
  });
}
