// Hands a draft to the native side without holding up the page: a small project goes in
// one save_draft; a large one (a 2,000 x 40 matrix is 1.4 MB of JSON, which takes tens of
// milliseconds to build and to post in one piece) is turned into JSON a few rows at a time
// between other work, sent in parts (stage_draft) and then saved (save_draft without a
// project). An edit made while the text is being built abandons the hand-over, since the
// rows already written would no longer match; the draft keeper tries again after it.

// Up to this many cells a project goes in one message.
export const WHOLE_CELLS = 10000;
// The longest stretch of work between two pauses, in milliseconds.
const SLICE_MS = 4;
// The characters of JSON text per part.
const PART_CHARS = 128 * 1024;

/** Resolves on a later task, after input and rendering waiting meanwhile. */
export function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

function cellCount(project) {
  let cells = 0;
  for (const matrix of project.matrices ?? []) {
    cells += (matrix.evidence?.length ?? 0) * Math.max(1, matrix.hypotheses?.length ?? 0);
  }
  return cells;
}

/**
 * The JSON text of `object` cut where the array under `key` goes: the text before the
 * array and the text after it.
 */
function around(object, key) {
  const mark = `\u0000${key}:${Math.random()}`;
  const text = JSON.stringify({ ...object, [key]: mark });
  const slot = `${JSON.stringify(key)}:${JSON.stringify(mark)}`;
  const at = text.indexOf(slot);
  const head = text.slice(0, at + JSON.stringify(key).length + 1);
  return [head, text.slice(at + slot.length)];
}

/** The project's JSON text, built a few rows at a time; null when `current()` turned false. */
async function projectText(project, { current, pause, now }) {
  const pieces = [];
  let sliceStart = now();
  const [head, tail] = around(project, 'matrices');
  pieces.push(head, '[');
  for (const [m, matrix] of (project.matrices ?? []).entries()) {
    if (m > 0) pieces.push(',');
    const [matrixHead, matrixTail] = around(matrix, 'evidence');
    pieces.push(matrixHead, '[');
    for (const [e, row] of (matrix.evidence ?? []).entries()) {
      if (e > 0) pieces.push(',');
      pieces.push(JSON.stringify(row));
      if (now() - sliceStart >= SLICE_MS) {
        await pause();
        if (!current()) return null;
        sliceStart = now();
      }
    }
    pieces.push(']', matrixTail);
  }
  pieces.push(']', tail);
  return pieces.join('');
}

/**
 * Saves `draft` ({ project, path, matrix }) through `backend` (`saveDraft`, `stageDraft`).
 * Resolves to true once saved, to false when abandoned because `current()` turned false.
 */
export async function handOverDraft(backend, draft, options = {}) {
  const { current = () => true, pause = nextTask, now = () => performance.now() } = options;
  const { project, path, matrix } = draft;
  if (cellCount(project) <= WHOLE_CELLS) {
    await backend.saveDraft(draft);
    return true;
  }
  const text = await projectText(project, { current, pause, now });
  if (text === null) return false;
  for (let at = 0; at < text.length; at += PART_CHARS) {
    await pause();
    await backend.stageDraft(text.slice(at, at + PART_CHARS), at === 0);
  }
  // The text is the project as it was when built; a later edit makes the next draft.
  await backend.saveDraft({ path, matrix });
  return true;
}
