// The theme (system, light or dark): remembered in page storage, marked on the root element
// as data-theme, and followed by every open window through the storage event. The palettes
// themselves are in theme.css; theme-boot.js applies the stored theme before the first paint.

import { STORAGE_KEYS, pageStorage, readStored, writeStored } from '../control/preferences.js';

export const THEMES = Object.freeze(['system', 'light', 'dark']);
export const THEME_KEY = STORAGE_KEYS.theme;

export function isTheme(value) {
  return typeof value === 'string' && THEMES.includes(value);
}

/** The stored theme; anything unreadable or unknown (also "DARK") means `system`. */
export function readTheme(storage = pageStorage()) {
  const value = readStored(storage, THEME_KEY);
  return isTheme(value) ? value : 'system';
}

/** Remembers the theme; without usable storage the choice just is not remembered. */
export function writeTheme(value, storage = pageStorage()) {
  writeStored(storage, THEME_KEY, value);
}

/** Marks the document; `system` (and anything unknown) leaves it to the desktop's preference. */
export function applyTheme(value, root = globalThis.document?.documentElement) {
  if (!root) return;
  if (value === 'light' || value === 'dark') root.setAttribute('data-theme', value);
  else root.removeAttribute('data-theme');
}

/**
 * Follows a theme chosen in another window. The window that made the change gets no
 * storage event; it has applied the value itself. A null key means storage was cleared.
 */
export function watchTheme(win = globalThis.window) {
  if (!win?.addEventListener) return () => {};
  const onStorage = (event) => {
    if (event.key === THEME_KEY || event.key === null) {
      applyTheme(readTheme(pageStorage(win)), win.document?.documentElement);
    }
  };
  win.addEventListener('storage', onStorage);
  return () => win.removeEventListener('storage', onStorage);
}

/** Applies the stored theme and keeps following it; the pages call this first thing. */
export function initTheme(win = globalThis.window) {
  applyTheme(readTheme(pageStorage(win)), win?.document?.documentElement);
  return watchTheme(win);
}
