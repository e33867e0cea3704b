// Which source links the page offers to open. The host makes the same check and has the
// last word; the page only keeps the "Open" button from promising what the host refuses.

const URI_CHARACTERS = /^(?:[A-Za-z0-9\-._~:/?#[\]@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*$/;
const SCHEME = /^([A-Za-z][A-Za-z0-9+\-.]*):/;

/**
 * Whether `link` is an absolute http, https or file URI (the scheme in any letter case):
 * only characters a URI may hold, a host after "//" for the web, a path from "/" for files.
 */
export function isOpenableLink(link) {
  if (typeof link !== 'string') return false;
  const scheme = SCHEME.exec(link);
  if (!scheme) return false;
  const rest = link.slice(scheme[0].length);
  if (!URI_CHARACTERS.test(rest)) return false;
  const name = scheme[1].toLowerCase();
  if (name === 'http' || name === 'https') return /^\/\/[^/?#]/.test(rest);
  if (name === 'file') return rest.startsWith('/');
  return false;
}

/**
 * The file URI of the folder that holds the file at the absolute `path`, for showing the
 * file in the desktop's file manager.
 */
export function folderLink(path) {
  const folder = path.slice(0, Math.max(1, path.lastIndexOf('/')));
  return `file://${folder.split('/').map(encodeURIComponent).join('/')}`;
}
