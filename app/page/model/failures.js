// What a failure text of the native side says about its cause, for the page's decisions.
// The native side writes the system's errors as "{message} (os error N)".

// The file is not there (ENOENT) or a folder on its way is not a folder (ENOTDIR).
const GONE = new Set([2, 20]);

/**
 * Whether `text`, the failure of opening a document, is a reason that may pass: the file is
 * there but could not be read now (too many open files, an i/o error, no permission). A
 * missing file, and a file that is not a document, are not.
 */
export function isPassingOpenFailure(text) {
  const match = /^i\/o error: .*\(os error (\d+)\)$/.exec(String(text));
  return match !== null && !GONE.has(Number(match[1]));
}
