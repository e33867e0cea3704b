// The page's side of the native bridge.
//
//   invoke(command, args)  calls a native command with a JSON object of arguments and
//                          resolves to its JSON result, or rejects with the failure text.
//   listen(event, cb)      registers a listener for a native event; resolves to a function
//                          that removes it.
//   onMenu(cb)             listen('menu', ...) handing the callback the payload's `id`.
//   commandBackend(bridge) the native commands as the controller's named operations, each
//                          within its bound (reply-bounds.js): a reply that does not come
//                          rejects with NoReply instead of holding its caller for ever.
//
// The host answers through the script message handler `veradin` and delivers events by
// calling window.__veradinEvent(name, payload).

import { replyBound, withinBound } from './reply-bounds.js';

const listeners = new Map();

function nativeHandler(scope) {
  return scope.webkit?.messageHandlers?.veradin ?? null;
}

function deliver(event, payload) {
  const set = listeners.get(event);
  if (!set) return;
  for (const callback of [...set]) {
    try {
      callback(payload);
    } catch (error) {
      // One failing listener must not keep the event from the others.
      queueMicrotask(() => {
        throw error;
      });
    }
  }
}

function installReceiver(scope) {
  if (typeof scope.__veradinEvent !== 'function') {
    Object.defineProperty(scope, '__veradinEvent', { value: deliver, configurable: false });
  }
}

/**
 * Calls a native command. Rejects with the failure text (a string), as the host wrote it.
 */
export async function invoke(command, args = {}, scope = globalThis) {
  const handler = nativeHandler(scope);
  if (!handler) {
    throw 'the native bridge is not available';
  }
  let reply;
  try {
    reply = await handler.postMessage(JSON.stringify({ command, args }));
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  return JSON.parse(reply);
}

/**
 * Registers `callback` for the native event `event`. The registration completes once the
 * page can receive events; it fails when there is no native host to send them.
 */
export async function listen(event, callback, scope = globalThis) {
  if (!nativeHandler(scope)) {
    throw 'the native bridge is not available';
  }
  installReceiver(scope);
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const entry = (payload) => callback(payload);
  set.add(entry);
  return () => {
    set.delete(entry);
  };
}

/** Listens for menu ids (menu choices, "close-requested", "open-path:" + path). */
export function onMenu(callback, scope = globalThis) {
  return listen(
    'menu',
    (payload) => {
      if (payload && typeof payload.id === 'string') callback(payload.id);
    },
    scope,
  );
}

/** The commands as one object, so code can be handed a fake one in tests. */
export const nativeBackend = Object.freeze({ invoke, onMenu });

/**
 * The controller's operations over the native commands: one operation per command, named
 * as the controller uses it. `bridge` has `invoke(command, args)` and `onMenu(callback)`.
 */
export function commandBackend(bridge = nativeBackend, { clock = globalThis } = {}) {
  const call = (command, args = {}) => {
    let reply;
    try {
      reply = Promise.resolve(bridge.invoke(command, args));
    } catch (failure) {
      reply = Promise.reject(failure);
    }
    return withinBound(reply, command, replyBound(command, args), clock);
  };
  return {
    newProject: () => call('new_project'),
    exampleProject: () => call('example_project'),
    loadProject: (path) => call('load_project', { path }),
    saveProject: (path, project) => call('save_project', { path, project, emitMarker: true }),
    pickOpenPath: () => call('pick_open_path'),
    pickSavePath: (suggested) => call('pick_save_path', { suggested }),
    pickExportPath: (suggested, kind) => call('pick_export_path', { suggested, kind }),
    confirmDiscard: (message) => call('confirm_discard', { message }),
    scoreMatrix: (matrix) => call('score_matrix', { matrix }),
    decisiveRows: (matrix, thresholdDb) => call('carrying_rows', { matrix, thresholdDb }),
    leadRobustness: (matrix) => call('lead_robustness', { matrix }),
    watchIndicators: (matrix) => call('watch_indicators', { matrix }),
    decisiveSources: (matrix) => call('decisive_sources', { matrix }),
    setMenuState: (menuState) => call('set_menu_state', menuState),
    setUndoState: (undoState) => call('set_undo_state', undoState),
    setUnsaved: (unsaved) => call('set_unsaved', { unsaved }),
    printPage: () => call('print_page'),
    showHelp: () => call('show_help'),
    openLink: (link) => call('open_link', { link }),
    exitApp: () => call('exit_app'),
    recentFiles: () => call('recent_files'),
    rememberRecent: (path) => call('remember_recent', { path }),
    forgetRecent: (path) => call('forget_recent', { path }),
    takePendingOpen: () => call('take_pending_open'),
    writeTextFile: (path, contents) => call('write_text_file', { path, contents }),
    // Null, or a note that texts were cut to what a spreadsheet cell holds.
    writeSpreadsheet: (path, workbook) => call('write_spreadsheet', { path, workbook }),
    readDraft: () => call('read_draft'),
    takeReloadedWork: () => call('take_reloaded_work'),
    // Without a project, save_draft saves the text staged before in parts.
    saveDraft: ({ path, matrix, project }) =>
      call('save_draft', project === undefined ? { path, matrix } : { path, matrix, project }),
    stageDraft: (text, first) => call('stage_draft', { text, first }),
    discardDraft: (id) => call('discard_draft', id === undefined ? {} : { id }),
    pickCopyPaths: () => call('pick_copy_paths'),
    fileStamps: (paths) => call('file_stamps', { paths }),
    compareCopies: (argument) => call('compare_copies', argument),
    onMenu: (callback) => bridge.onMenu(callback),
  };
}
