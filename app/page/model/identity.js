// The identities of hypotheses and evidence rows. Each one the page makes is random, so that
// rows added independently in two analysts' copies of a matrix never share one, and the
// copies can be lined up again however their rows were moved or renamed. They are never
// shown. A record read from a document without one keeps none until the document is saved:
// comparing copies falls back to names exactly where a side has none.

/** 128 random bits as 32 lower-case hexadecimal digits. */
export function newIdentity() {
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function fillList(records) {
  const seen = new Set();
  let changed = false;
  for (const record of records) {
    if (typeof record.id !== 'string' || record.id === '' || seen.has(record.id)) {
      let id;
      do id = newIdentity();
      while (seen.has(id));
      record.id = id;
      changed = true;
    }
    seen.add(record.id);
  }
  return changed;
}

/**
 * Gives a new identity to every hypothesis and row of `matrix` that has none, or that has
 * the identity of one before it. Returns whether anything was given.
 */
export function fillMatrixIdentities(matrix) {
  const columns = fillList(matrix.hypotheses);
  const rows = fillList(matrix.evidence);
  return columns || rows;
}

/** The same for every matrix of `project`. */
export function fillProjectIdentities(project) {
  let changed = false;
  for (const matrix of project?.matrices ?? []) {
    changed = fillMatrixIdentities(matrix) || changed;
  }
  return changed;
}
