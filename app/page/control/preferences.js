// The page's preferences in page storage (local storage, shared by every window of the
// application). Storage may be missing, forbidden or full; one guard answers every read
// and write, so a failing store only means a choice is not remembered.

import { SCHEME_OPTIONS } from '../model/texts.js';

export const STORAGE_KEYS = Object.freeze({
  scheme: 'ach.scheme',
  legacyWeighted: 'ach.legacyWeighted',
  rankHypotheses: 'ach.rankHypotheses',
  showWelcome: 'ach.showWelcome',
  showDetails: 'ach.showDetails',
  theme: 'ach.theme',
});

/** The local storage of `scope` (a window), or null when the page may not use it. */
export function pageStorage(scope = globalThis) {
  try {
    return scope?.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored text under `key`, or null when there is none or storage fails. */
export function readStored(storage, key) {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `value` under `key`; full or forbidden storage keeps it for this session only. */
export function writeStored(storage, key, value) {
  try {
    storage?.setItem(key, value);
  } catch {
    // Not remembered; the page shows the choice all the same.
  }
}

/** The stored page preferences, with the defaults for anything missing or unknown. */
export function readPreferences(storage) {
  const scheme = readStored(storage, STORAGE_KEYS.scheme);
  return {
    scheme: SCHEME_OPTIONS.includes(scheme) ? scheme : 'safe',
    showLegacyWeighted: readStored(storage, STORAGE_KEYS.legacyWeighted) === 'true',
    rankHypotheses: readStored(storage, STORAGE_KEYS.rankHypotheses) === 'true',
    showDetails: readStored(storage, STORAGE_KEYS.showDetails) === 'true',
  };
}

/** Whether the welcome dialog opens at start-up; null without storage (no checkbox). */
export function showWelcomeAtStartup(storage) {
  if (!storage) return null;
  return readStored(storage, STORAGE_KEYS.showWelcome) !== 'false';
}
