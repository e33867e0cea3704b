// The page's one active object. It owns the page state, talks to the native side through
// its commands and the `menu` event, keeps the preferences in page storage, and turns every
// user action into a state operation followed by a full re-render.
//
// File and menu work runs one job at a time on a queue; the view's handlers run at once.
// Results that come back late are checked against the state's counters before they are
// applied, so an edit made while a command was running always wins.

import { nativeBackend } from './bridge.js';
import { createEditor } from './editor.js';
import { buildExportRecord, exportCsv, exportHtml, suggestedExportName } from './export.js';
import { attachKeyboard } from './keyboard.js';
import {
  closeWelcomeDialog,
  openAboutDialog,
  openLeaveEvidenceDialog,
  openWelcomeDialog,
} from './dialogs.js';
import * as edits from './state.js';
import { applyTheme, isTheme, readTheme, writeTheme } from './theme.js';
import { baseName, MESSAGES, SCHEME_OPTIONS, UNTITLED_FILE_NAME } from './texts.js';
import { commitFocusedField, followScroll, renderView } from './view.js';

const {
  PageState,
  currentMatrix,
  applyCarrying,
  applyProject,
  applySaved,
  applyScores,
  beginLoad,
  carryingTicket,
  clearCarrying,
  loadAccepted,
  normaliseSelection,
  saveTicket,
  scoreTicket,
} = edits;

/** The lead below which a row counts as decisive, in decibans. */
const DECISIVE_THRESHOLD_DB = 3;

const STORAGE_KEYS = Object.freeze({
  scheme: 'ach.scheme',
  legacyWeighted: 'ach.legacyWeighted',
  rankHypotheses: 'ach.rankHypotheses',
  showWelcome: 'ach.showWelcome',
});

// Inputs whose value is not text the user is typing.
const NON_TEXT_INPUTS = new Set([
  'checkbox',
  'radio',
  'button',
  'submit',
  'reset',
  'image',
  'file',
  'range',
  'color',
  'hidden',
]);

/**
 * The controller's operations over the native commands: one operation per command, named
 * as the controller uses it. `bridge` has `invoke(command, args)` and `onMenu(callback)`.
 */
export function commandBackend(bridge = nativeBackend) {
  const call = (command, args = {}) => bridge.invoke(command, args);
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
    carryingRows: (matrix, thresholdDb) => call('carrying_rows', { matrix, thresholdDb }),
    setMenuState: (menuState) => call('set_menu_state', menuState),
    setUnsaved: (unsaved) => call('set_unsaved', { unsaved }),
    printPage: () => call('print_page'),
    showHelp: () => call('show_help'),
    exitApp: () => call('exit_app'),
    recentFiles: () => call('recent_files'),
    rememberRecent: (path) => call('remember_recent', { path }),
    forgetRecent: (path) => call('forget_recent', { path }),
    takePendingOpen: () => call('take_pending_open'),
    writeTextFile: (path, contents) => call('write_text_file', { path, contents }),
    onMenu: (callback) => bridge.onMenu(callback),
  };
}

/** The page's local storage, or null when the page may not use it. */
function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function readPreference(storage, key) {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writePreference(storage, key, value) {
  try {
    storage?.setItem(key, value);
  } catch {
    // Full or forbidden storage: the choice holds for this session only.
  }
}

/** The text a failure shows: the native side fails with its message as a string. */
function failureText(failure) {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

function isTextField(node) {
  if (!node || node.nodeType !== 1) return false;
  if (node.tagName === 'TEXTAREA') return true;
  if (node.tagName !== 'INPUT') return false;
  return !NON_TEXT_INPUTS.has((node.getAttribute('type') ?? 'text').toLowerCase());
}

export class PageController {
  constructor(options = {}) {
    // 1. Options, handlers, preferences.
    this.root = options.root;
    this.backend = options.backend ?? commandBackend();
    this.storage = 'storage' in options ? (options.storage ?? null) : pageStorage();
    this.debounceMs = options.debounceMs ?? 50;
    this.state = new PageState();
    this.timer = null;
    this.inflight = new Set();
    this.carryingInFlight = false;
    this.lastMenuState = null;
    this.lastUnsaved = null;
    this.unsavedTail = Promise.resolve();
    this.editorPosition = null;
    this.rendering = false;
    // While printing, every row of a long matrix is drawn.
    this.printing = false;
    this.disposed = false;
    this.handlers = this.buildHandlers();
    this.editor = createEditor(this.root, {
      choose: (e, h, rating) => this.setCell(e, h, rating),
      commitNotes: (e, text) => {
        edits.setEvidenceNotes(this.state, e, text);
        this.render();
      },
      focusCell: (e, h) => this.focusKey(`cell:${e}:${h}`),
      position: () => this.editorPosition,
      setPosition: (left, top) => {
        this.editorPosition = { left, top };
      },
    });
    this.keyboardDeps = {
      state: this.state,
      setCell: (e, h, rating) => this.setCell(e, h, rating),
      select: (e, h) => this.handlers.selectCell(e, h),
      openEditor: () => this.handlers.openEditor(),
      closeEditor: () => this.editor.close({ focus: true }),
    };
    this.detachKeyboard = null;
    this.readPreferences();

    // 2. The menu listener: every id goes on the work queue.
    const registration = Promise.resolve().then(() =>
      this.backend.onMenu((id) => {
        this.queue(() => this.handleMenu(id));
      }),
    );
    this.menu = {
      ready: registration.then(() => undefined),
      unlisten: () => {
        registration.then(
          (stop) => stop?.(),
          () => {},
        );
      },
    };
    this.menu.ready.catch(() => {}); // reported by the boot sequence

    // 3. Boot; the queue starts behind it.
    this.ready = options.boot === false ? Promise.resolve() : this.boot().catch((e) => this.fail(e));
    this.tail = this.ready;

    // 4. Text activity and window size.
    this.onTextActivity = (event) => {
      if (isTextField(event.target)) this.reportUnsaved(true);
    };
    this.onTextLeave = (event) => {
      if (!isTextField(event.target)) return;
      setTimeout(() => {
        if (this.disposed) return;
        const active = this.root.ownerDocument.activeElement;
        if (isTextField(active) && this.root.contains(active)) return;
        this.reportUnsaved(this.hasUnsavedChanges());
      }, 0);
    };
    this.onResize = () => {
      this.editor.place();
      followScroll(this.root);
    };
    this.root.addEventListener('input', this.onTextActivity, true);
    this.root.addEventListener('focusin', this.onTextActivity, true);
    this.root.addEventListener('focusout', this.onTextLeave, true);
    this.window?.addEventListener('resize', this.onResize);

    // 5. The empty state, drawn in this same turn right after the boot's first native call
    // is on its way. WebKit lays out what a module script drew before it runs the promise
    // jobs the script queued, so drawn here directly, that layout would hold up the call.
    const drawEmpty = () => this.render();
    this.menu.ready.then(drawEmpty, drawEmpty);
  }

  get window() {
    return this.root.ownerDocument.defaultView;
  }

  readPreferences() {
    const { state, storage } = this;
    const scheme = readPreference(storage, STORAGE_KEYS.scheme);
    state.scheme = SCHEME_OPTIONS.includes(scheme) ? scheme : 'safe';
    state.showLegacyWeighted = readPreference(storage, STORAGE_KEYS.legacyWeighted) === 'true';
    state.rankHypotheses = readPreference(storage, STORAGE_KEYS.rankHypotheses) === 'true';
    state.theme = readTheme(storage);
  }

  /** Whether the welcome dialog opens at start-up; null without storage (no checkbox). */
  showWelcomeAtStartup() {
    if (!this.storage) return null;
    return readPreference(this.storage, STORAGE_KEYS.showWelcome) !== 'false';
  }

  // ---- Handlers the view, the rating panel and the keyboard call ------------------

  buildHandlers() {
    const state = this.state;
    const closeEditor = () => this.editor.close({ focus: false });
    const commit = () => this.commitFocusedField();
    return {
      switchMatrix: (index) => {
        closeEditor();
        edits.switchMatrix(state, index);
        this.requestScores();
        this.render();
      },
      setMatrixName: (text) => {
        const matrix = currentMatrix(state);
        if (!matrix || matrix.name === text) return;
        edits.setMatrixName(state, text);
        this.render();
      },
      addEvidence: () => {
        edits.addEvidence(state);
        this.requestScores();
        this.render();
        const rows = currentMatrix(state)?.evidence.length ?? 0;
        if (rows > 0) this.focusNewName(`ev-name:${rows - 1}`);
      },
      addHypothesis: () => {
        edits.addHypothesis(state);
        this.requestScores();
        this.render();
        const columns = currentMatrix(state)?.hypotheses.length ?? 0;
        if (columns > 0) this.focusNewName(`hyp-name:${columns - 1}`);
      },
      setSort: (key) => {
        edits.setSort(state, key);
        this.render();
      },
      requestCarrying: () => this.requestCarrying(),
      toggleEnterEvidence: () => this.toggleEnterEvidence(),
      duplicateMatrix: () => {
        closeEditor();
        commit();
        if (!currentMatrix(state)) return;
        edits.duplicateMatrix(state);
        this.requestScores();
        this.render();
        this.focusNewName('matrix-name');
      },
      setScheme: (name) => {
        edits.setScheme(state, name);
        writePreference(this.storage, STORAGE_KEYS.scheme, name);
        this.render();
      },
      setHypothesisName: (h, text) => {
        if (currentMatrix(state)?.hypotheses[h]?.name === text) return;
        edits.setHypothesisName(state, h, text);
        this.render();
      },
      removeHypothesis: (h) => {
        closeEditor();
        edits.removeHypothesis(state, h);
        this.requestScores();
        this.render();
      },
      setColumnWidth: (h, pixels) => {
        edits.setColumnWidth(state, h, pixels);
        this.render();
      },
      setEvidenceName: (e, text) => {
        if (currentMatrix(state)?.evidence[e]?.name === text) return;
        edits.setEvidenceName(state, e, text);
        this.render();
      },
      setEvidenceNotes: (e, text) => {
        edits.setEvidenceNotes(state, e, text);
        this.render();
      },
      removeEvidence: (e) => {
        closeEditor();
        edits.removeEvidence(state, e);
        this.requestScores();
        this.render();
      },
      setGrade: (e, field, grade) => {
        edits.setGrade(state, e, field, grade);
        this.requestScores();
        this.render();
      },
      cycleFlag: (e) => {
        edits.cycleFlag(state, e);
        this.render();
      },
      selectCell: (e, h) => {
        state.selection = { evidence: e, hypothesis: h };
        this.render({ focusSelection: true });
      },
      openEditor: () => {
        this.editor.open(state);
      },
      openCell: (e, h) => {
        this.handlers.selectCell(e, h);
        this.handlers.openEditor();
      },
      toggleRankHypotheses: () => {
        commit();
        edits.toggleRankHypotheses(state);
        writePreference(this.storage, STORAGE_KEYS.rankHypotheses, String(state.rankHypotheses));
        normaliseSelection(state);
        this.render();
      },
      markReviewed: () => {
        edits.markReviewed(state);
        this.render();
      },
      dismissError: () => {
        state.error = null;
        this.render();
      },
    };
  }

  /** Rates a cell for the keyboard and the rating panel. */
  setCell(e, h, rating) {
    edits.setCell(this.state, e, h, rating);
    this.requestScores();
    this.render({ focusSelection: true });
  }

  commitFocusedField() {
    commitFocusedField(this.state, this.handlers, this.root.ownerDocument);
  }

  /** Focuses the element with `data-key` `key` and returns it (null when there is none). */
  focusKey(key) {
    const element = this.root.querySelector(`[data-key="${key}"]`);
    element?.focus();
    return element;
  }

  // A new item's name field gets the focus with its default name selected, so what the
  // user types replaces "Evidence 4" instead of being appended to it.
  focusNewName(key) {
    this.focusKey(key)?.select();
  }

  // ---- Drawing and reporting ----------------------------------------------------

  /**
   * Draws the page from the state, attaches the keyboard to the new table, then tells the
   * native side the menu state and whether anything is unsaved. A render asked for while
   * one is under way (committing the focused field renders) is folded into that one,
   * which draws afterwards and so shows the newer state.
   */
  render({ focusSelection = false } = {}) {
    if (this.disposed) return;
    if (this.rendering) {
      this.focusAfterRender ||= focusSelection;
      return;
    }
    this.rendering = true;
    this.focusAfterRender = focusSelection;
    try {
      renderView(this.root, this.state, this.handlers, { focusSelection, allRows: this.printing });
    } finally {
      this.rendering = false;
    }
    const selection = this.state.selection;
    if (this.focusAfterRender && !focusSelection && selection) {
      this.focusKey(`cell:${selection.evidence}:${selection.hypothesis}`);
    }
    this.detachKeyboard?.();
    const table = this.root.querySelector('table.matrix');
    this.detachKeyboard = table ? attachKeyboard(table, this.keyboardDeps) : null;
    this.syncMenuState();
    this.reportUnsaved(this.hasUnsavedChanges());
  }

  hasUnsavedChanges() {
    return this.state.dirty || this.editor.notesDiffer(this.state);
  }

  /** Sends the unsaved flag when it differs from the last one sent; reports stay in order. */
  reportUnsaved(unsaved) {
    if (unsaved === this.lastUnsaved) return this.unsavedTail;
    this.lastUnsaved = unsaved;
    this.unsavedTail = this.unsavedTail.then(async () => {
      try {
        await this.backend.setUnsaved(unsaved);
      } catch {
        this.lastUnsaved = null;
        // A lost "true" would let the window close without asking: try it once more.
        if (!unsaved) return;
        try {
          await this.backend.setUnsaved(true);
          this.lastUnsaved ??= true;
        } catch {
          // Given up; the next change of the flag reports again.
        }
      }
    });
    return this.unsavedTail;
  }

  menuState() {
    const { state } = this;
    return {
      scheme: state.scheme,
      legacyWeighted: state.showLegacyWeighted,
      enterEvidence: state.enterEvidence,
      hasMatrix: currentMatrix(state) !== null,
      theme: state.theme,
    };
  }

  syncMenuState() {
    const next = this.menuState();
    const last = this.lastMenuState;
    if (last && Object.keys(next).every((key) => next[key] === last[key])) return;
    this.lastMenuState = next;
    // Not awaited, and a failure is not shown: the menu marks are a convenience.
    try {
      Promise.resolve(this.backend.setMenuState(next)).catch(() => {});
    } catch {
      // as above
    }
  }

  /** Sends the menu state even when unchanged: puts the native marks back to the page's. */
  sendMenuStateAgain() {
    this.lastMenuState = null;
    this.syncMenuState();
  }

  /** Shows a failure in the error bar; a newer failure replaces the shown one. */
  fail(failure) {
    this.state.error = failureText(failure);
    closeWelcomeDialog(this.root);
    this.render();
  }

  // ---- The work queue and the boot sequence -------------------------------------

  /** Runs `job` after every job queued before it; its failure is reported. */
  queue(job) {
    this.tail = this.tail.then(job).catch((failure) => this.fail(failure));
    return this.tail;
  }

  async boot() {
    let menuReady = true;
    try {
      await this.menu.ready;
    } catch (failure) {
      menuReady = false;
      this.fail(failure);
    }
    let pending = null;
    if (menuReady) {
      try {
        pending = (await this.backend.takePendingOpen()) ?? null;
      } catch (failure) {
        this.fail(failure);
      }
    }
    if (pending !== null) await this.openPath(pending, 'os');
    if (!this.state.project) {
      // A file that failed to open at start-up keeps its message above the new project.
      const kept = this.state.error;
      await this.loadUntitled(() => this.backend.newProject());
      if (kept !== null) {
        this.state.error = kept;
        this.render();
      }
    }
    await this.refreshRecent();
    if (pending === null && this.state.error === null && this.showWelcomeAtStartup() !== false) {
      this.showWelcome();
    }
  }

  async handleMenu(id) {
    const { state, handlers } = this;
    switch (id) {
      case 'new':
        return this.newFile();
      case 'open':
        return this.open();
      case 'open-example':
        return this.openExample();
      case 'save':
        return this.save();
      case 'save-as':
        return this.saveAs();
      case 'quit':
      case 'close-requested':
        return this.quit();
      case 'carrying-rows':
        if (state.enterEvidence || !currentMatrix(state)) return undefined;
        return this.requestCarrying();
      case 'enter-evidence':
        return handlers.toggleEnterEvidence();
      case 'duplicate-matrix':
        return handlers.duplicateMatrix();
      case 'add-evidence':
        return handlers.addEvidence();
      case 'add-hypothesis':
        return handlers.addHypothesis();
      case 'help':
        return this.showHelp();
      case 'welcome':
        return this.showWelcome();
      case 'about':
        openAboutDialog(this.root);
        return undefined;
      case 'toggle-legacy-weighted':
        edits.toggleLegacyWeighted(state);
        writePreference(this.storage, STORAGE_KEYS.legacyWeighted, String(state.showLegacyWeighted));
        this.render();
        return undefined;
      case 'print':
        return this.print();
      case 'export-csv':
        return this.exportMatrix('csv');
      case 'export-html':
        return this.exportMatrix('html');
      default:
        break;
    }
    if (id.startsWith('open-recent:')) return this.openPath(id.slice('open-recent:'.length), 'recent');
    if (id.startsWith('open-path:')) return this.openPath(id.slice('open-path:'.length), 'os');
    if (id.startsWith('colour-scheme:')) {
      const name = id.slice('colour-scheme:'.length);
      if (SCHEME_OPTIONS.includes(name)) handlers.setScheme(name);
      this.sendMenuStateAgain();
    } else if (id.startsWith('appearance:')) {
      const mode = id.slice('appearance:'.length);
      if (isTheme(mode)) {
        state.theme = mode;
        writeTheme(mode, this.storage);
        applyTheme(mode, this.root.ownerDocument.documentElement);
      }
      this.sendMenuStateAgain();
    }
    return undefined;
  }

  // ---- Welcome, help ------------------------------------------------------------

  showWelcome() {
    const actions = {
      openRecent: (path) => this.queue(() => this.openPath(path, 'recent')),
      newFile: () => this.queue(() => this.newFile()),
      openFile: () => this.queue(() => this.open()),
      openExample: () => this.queue(() => this.openExample()),
      showHelp: () => this.queue(() => this.showHelp()),
      setShowAtStartup: (show) => {
        writePreference(this.storage, STORAGE_KEYS.showWelcome, show ? 'true' : 'false');
      },
    };
    openWelcomeDialog(this.root, [...this.state.recent], this.showWelcomeAtStartup(), actions);
  }

  async showHelp() {
    await this.backend.showHelp();
  }

  // ---- Files --------------------------------------------------------------------

  /** Asks before anything replaces or ends a document with unsaved changes. */
  async confirmDiscard() {
    this.editor.close({ focus: false });
    this.commitFocusedField();
    if (!this.state.dirty) return true;
    return (await this.backend.confirmDiscard(MESSAGES.discardUnsaved)) === true;
  }

  async newFile() {
    if (!(await this.confirmDiscard())) return;
    await this.loadUntitled(() => this.backend.newProject());
  }

  async openExample() {
    if (!(await this.confirmDiscard())) return;
    await this.loadUntitled(() => this.backend.exampleProject());
  }

  /** A new project or the worked example: applied without a path, so Save asks for one. */
  async loadUntitled(fetchProject) {
    const ticket = beginLoad(this.state);
    let project;
    try {
      project = await fetchProject();
    } catch (failure) {
      this.fail(failure);
      return;
    }
    this.applyLoad(ticket, null, project);
  }

  async open() {
    if (!(await this.confirmDiscard())) return;
    const path = await this.backend.pickOpenPath();
    if (path === null || path === undefined) return;
    await this.loadPath(path);
  }

  /** Opens a path from the recent list ("recent") or handed over by the system ("os"). */
  async openPath(path, origin) {
    if (!(await this.confirmDiscard())) return;
    const loaded = await this.loadPath(path);
    if (loaded !== null || origin !== 'recent') return;
    // A recent file that no longer opens leaves the list.
    try {
      this.state.recent = [...(await this.backend.forgetRecent(path))];
    } catch (failure) {
      this.state.error = failureText(failure);
    }
    this.render();
  }

  /**
   * Loads `path` through the load guard and remembers it when applied. Resolves to true
   * when applied, false when refused by the guard, null when the load itself failed.
   */
  async loadPath(path) {
    const ticket = beginLoad(this.state);
    let loaded;
    try {
      loaded = await this.backend.loadProject(path);
    } catch (failure) {
      this.fail(failure);
      return null;
    }
    if (!this.applyLoad(ticket, loaded.path, loaded.project)) return false;
    await this.rememberRecent(loaded.path);
    return true;
  }

  /** Puts a loaded project into the state unless another load began or the user edited meanwhile. */
  applyLoad(ticket, path, project) {
    if (!loadAccepted(this.state, ticket)) {
      this.fail(MESSAGES.loadRaced);
      return false;
    }
    this.editor.close({ focus: false });
    applyProject(this.state, path, project);
    closeWelcomeDialog(this.root);
    this.requestScores();
    this.render();
    return true;
  }

  /** Puts a project into the state directly, without the load guard. */
  load(project, path = null) {
    this.editor.close({ focus: false });
    applyProject(this.state, path, project);
    this.requestScores();
    this.render();
  }

  async refreshRecent() {
    await this.updateRecent(() => this.backend.recentFiles());
  }

  async rememberRecent(path) {
    await this.updateRecent(() => this.backend.rememberRecent(path));
  }

  async updateRecent(call) {
    try {
      this.state.recent = [...(await call())];
    } catch (failure) {
      this.fail(failure);
      return;
    }
    this.render();
  }

  async save() {
    this.commitFocusedField();
    if (this.state.path === null) return this.saveAs();
    return this.saveTo(this.state.path);
  }

  async saveAs() {
    this.commitFocusedField();
    const suggested = baseName(this.state.path) ?? UNTITLED_FILE_NAME;
    const path = await this.backend.pickSavePath(suggested);
    if (path === null || path === undefined) return;
    await this.saveTo(path);
  }

  async saveTo(path) {
    const { state } = this;
    if (!state.project) return;
    const ticket = saveTicket(state);
    try {
      await this.backend.saveProject(path, state.project);
    } catch (failure) {
      this.fail(failure);
      return;
    }
    // The file is written either way; an edit made meanwhile keeps the document changed.
    applySaved(state, ticket, path);
    this.render();
    await this.rememberRecent(path);
  }

  async quit() {
    if (!(await this.confirmDiscard())) return;
    await this.backend.exitApp();
  }

  async print() {
    this.editor.close({ focus: false });
    this.commitFocusedField();
    // The printout holds every row, also those of a long matrix the screen leaves out,
    // whatever renders while the print dialog is open.
    this.printing = true;
    this.render();
    try {
      await this.backend.printPage();
    } finally {
      this.printing = false;
      this.render();
    }
  }

  async exportMatrix(kind) {
    const { state } = this;
    this.editor.close({ focus: false });
    this.commitFocusedField();
    if (!currentMatrix(state)) {
      this.fail(MESSAGES.exportNoMatrix);
      return;
    }
    await this.settle();
    if (!state.enterEvidence && state.scoresStale) {
      this.fail(MESSAGES.exportStale);
      return;
    }
    const record = buildExportRecord(state);
    if (!record) {
      this.fail(MESSAGES.exportNoMatrix);
      return;
    }
    const text = kind === 'csv' ? exportCsv(record) : exportHtml(record);
    const path = await this.backend.pickExportPath(suggestedExportName(state.path, kind), kind);
    if (path === null || path === undefined) return;
    await this.backend.writeTextFile(path, text);
  }

  // ---- Scoring ------------------------------------------------------------------

  /** Scores the matrix once edits pause for `debounceMs`. */
  requestScores() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.startScoring();
    }, this.debounceMs);
  }

  startScoring() {
    const { state } = this;
    const matrix = currentMatrix(state);
    if (!matrix || this.disposed) return;
    const ticket = scoreTicket(state);
    const request = (async () => {
      try {
        const result = await this.backend.scoreMatrix(matrix);
        if (applyScores(state, ticket, result)) {
          normaliseSelection(state);
          this.render();
        }
      } catch (failure) {
        this.fail(failure);
      }
    })();
    this.inflight.add(request);
    request.finally(() => this.inflight.delete(request));
  }

  /** Runs a pending score request at once and waits until no request is left under way. */
  async settle() {
    while (this.timer !== null || this.inflight.size > 0) {
      if (this.timer !== null) {
        clearTimeout(this.timer);
        this.timer = null;
        this.startScoring();
      }
      await Promise.all([...this.inflight]);
    }
  }

  /** "Which evidence is decisive?": asks for the rows, or turns the panel off when it is on. */
  async requestCarrying() {
    const { state } = this;
    if (this.carryingInFlight) return;
    if (state.carrying) {
      clearCarrying(state);
      this.render();
      return;
    }
    this.commitFocusedField();
    const matrix = currentMatrix(state);
    if (!matrix) return;
    const ticket = carryingTicket(state);
    this.carryingInFlight = true;
    try {
      const result = await this.backend.carryingRows(matrix, DECISIVE_THRESHOLD_DB);
      if (applyCarrying(state, ticket, result)) this.render();
    } catch (failure) {
      this.fail(failure);
    } finally {
      this.carryingInFlight = false;
    }
  }

  // ---- Enter Evidence mode ------------------------------------------------------

  toggleEnterEvidence() {
    if (!this.state.enterEvidence) {
      this.switchEnterEvidence();
      return;
    }
    openLeaveEvidenceDialog(this.root, () => this.leaveEnterEvidence());
    // The native check mark may have flipped on the click while the mode is still on.
    this.sendMenuStateAgain();
  }

  /** Leaves Enter Evidence mode without asking. */
  leaveEnterEvidence() {
    if (this.state.enterEvidence) this.switchEnterEvidence();
  }

  // Scores are computed in the mode too, so leaving it needs no new request.
  switchEnterEvidence() {
    this.editor.close({ focus: false });
    this.commitFocusedField();
    edits.toggleEnterEvidence(this.state);
    normaliseSelection(this.state);
    this.render();
  }

  // ---- End ----------------------------------------------------------------------

  dispose() {
    this.menu.unlisten();
    this.root.removeEventListener('input', this.onTextActivity, true);
    this.root.removeEventListener('focusin', this.onTextActivity, true);
    this.root.removeEventListener('focusout', this.onTextLeave, true);
    this.window?.removeEventListener('resize', this.onResize);
    this.detachKeyboard?.();
    this.detachKeyboard = null;
    this.editor.dispose();
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.disposed = true;
  }
}
