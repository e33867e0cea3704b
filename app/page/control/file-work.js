// The controller's file work: the start of a session (the menu listener's answer, a draft
// an earlier session left, a document handed over by the system, the welcome dialog),
// New, Open and the recent files, the worked example, Save and Save As, the exports,
// Quit, and the draft of unsaved work with its hand-over to the native side. Every job
// here runs on the controller's work queue; a project comes in through `applyLoad` alone,
// which the load guard keeps from replacing an edit made while it was read.

import { DraftKeeper } from './draft-keeper.js';
import { handOverDraft } from './draft-handover.js';
import { NoReply, seconds } from './reply-bounds.js';
import { isPassingOpenFailure } from '../model/failures.js';
import { adoptUnsaved, putProject, recordSave } from '../model/edits.js';
import { buildExportRecord, exportCsv, exportHtml, suggestedExportName } from '../model/export.js';
import { fillProjectIdentities } from '../model/identity.js';
import { buildSpreadsheet } from '../model/spreadsheet.js';
import {
  beginLoad,
  clearErrorOf,
  currentMatrix,
  loadAccepted,
  normaliseSelection,
  saveTicket,
  showError,
  switchMatrix,
} from '../model/state.js';
import { baseName, BUSY_TEXTS, MESSAGES, UNTITLED_FILE_NAME } from '../model/texts.js';
import { closeWelcomeDialog, openDraftDialog } from '../view/dialogs.js';

// How long Quit waits for a draft write under way before it ends the application.
const QUIT_DRAFT_WAIT_MS = 2000;

/** The text a failure shows: the native side fails with its message as a string. */
export function failureText(failure) {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

// The project with a name still being typed put in, copying only what leads to it; the
// project itself when nothing is being typed.
function withTyped(state, typed) {
  const { project } = state;
  if (typed === null || !project) return project;
  const matrices = [...project.matrices];
  const matrix = { ...matrices[state.activeMatrix] };
  if (typed.list === null) {
    matrix.name = typed.value;
  } else {
    const list = [...matrix[typed.list]];
    list[typed.index] = { ...list[typed.index], [typed.field]: typed.value };
    matrix[typed.list] = list;
  }
  matrices[state.activeMatrix] = matrix;
  return { ...project, matrices };
}

export class FileWork {
  /** `controller`: the PageController whose state, history, backend and step this uses. */
  constructor(controller) {
    this.c = controller;
    // The failure text of the last open that failed.
    this.lastLoadFailure = null;
    this.drafts = new DraftKeeper({
      backend: {
        saveDraft: (draft, options) => handOverDraft(controller.backend, draft, options),
        discardDraft: (id) => controller.backend.discardDraft(id),
      },
      snapshot: () => ({
        project: withTyped(controller.state, controller.typedText()),
        path: controller.state.path,
        matrix: controller.state.activeMatrix,
      }),
      report: (failure) => controller.fail(failure, 'draft'),
      recovered: () => controller.succeeded('draft'),
    });
  }

  get state() {
    return this.c.state;
  }

  get backend() {
    return this.c.backend;
  }

  /** Tells the draft keeper whether the document holds unsaved changes, and which version. */
  keepDraft() {
    const { state } = this;
    // A name still being typed is part of the work a draft keeps.
    const typed = this.c.typedText();
    const version =
      `${state.docVersion}:${state.generation}:${state.activeMatrix}:${state.path}` +
      (typed === null ? '' : `:${typed.key}:${typed.value}`);
    this.drafts.update((state.dirty || typed !== null) && state.project !== null, version);
  }

  // ---- The start of a session ----------------------------------------------------

  async boot() {
    const c = this.c;
    let menuReady = true;
    try {
      await c.menu.ready;
    } catch (failure) {
      menuReady = false;
      c.fail(failure);
    }
    let pending = null;
    if (menuReady) {
      try {
        pending = (await this.backend.takePendingOpen()) ?? null;
      } catch (failure) {
        c.fail(failure);
      }
    }
    // The page loaded again after its web process ended takes its own work back, without a
    // question; otherwise the draft a crash left behind comes first. A document handed over
    // opens after either.
    let restored = menuReady ? await this.takeReloadedWork() : false;
    if (!restored && menuReady) restored = await this.offerDraft();
    if (pending !== null) await this.openPath(pending, 'os');
    if (!this.state.project) {
      // A file that failed to open at start-up keeps its message above the new project.
      const { error: kept, errorOrigin: keptOrigin, errorFile: keptFile } = this.state;
      await this.loadUntitled(() => this.backend.newProject());
      if (kept !== null) {
        c.update(() => {
          showError(this.state, kept, keptOrigin, keptFile);
        });
      }
    }
    await this.refreshRecent();
    if (
      !restored &&
      pending === null &&
      this.state.error === null &&
      c.showWelcomeAtStartup() !== false
    ) {
      c.showWelcome();
    }
  }

  /**
   * After the window's web process ended, the host loaded the page again and kept the draft
   * it last handed over: the work comes back as it was, with a line saying what happened.
   * Resolves to true when this page is such a reload.
   */
  async takeReloadedWork() {
    let work;
    try {
      work = await this.backend.takeReloadedWork();
    } catch (failure) {
      this.c.fail(failure);
      return false;
    }
    if (!work) return false;
    if (work.draft) {
      this.restoreDraft(work.draft, { own: true });
      this.c.fail(MESSAGES.pageReloaded, 'reload');
    } else {
      this.c.fail(MESSAGES.pageReloadedNothingKept, 'reload');
    }
    return true;
  }

  /**
   * Offers the draft of unsaved work an earlier session left behind. Resolves to true when
   * its work was restored. A draft that cannot be read has been set aside by the native
   * side; its message shows, with the file to look at, and the start goes on.
   */
  async offerDraft() {
    let draft;
    try {
      draft = await this.backend.readDraft();
    } catch (failure) {
      this.c.fail(failure);
      return false;
    }
    if (!draft) return false;
    if (draft.damaged) {
      // Set aside, never deleted: the error bar can show the file where it is.
      this.c.fail(draft.damaged.message, 'damaged-draft', draft.damaged.file);
      return false;
    }
    const { choice } = openDraftDialog(this.c.root, {
      name: baseName(draft.path),
      when: new Date(draft.savedAt).toLocaleString(),
      changedOnDisk: draft.changedOnDisk === true,
    });
    const answer = await choice;
    if (answer === 'discard') {
      try {
        await this.backend.discardDraft(draft.id);
      } catch (failure) {
        this.c.fail(failure);
      }
    }
    if (answer !== 'restore') return false;
    this.restoreDraft(draft);
    return true;
  }

  /**
   * The draft's project as it was: its path (so Save writes there), its matrix, unsaved.
   * `own`: the draft is this process's own (the page was loaded again), which the keeper
   * goes on writing, not one to remove once superseded.
   */
  restoreDraft(draft, { own = false } = {}) {
    const { state, c } = this;
    this.putProject(draft.path ?? null, draft.project);
    switchMatrix(state, draft.matrix);
    adoptUnsaved(state, c.history);
    if (own) this.drafts.adoptOwn();
    else this.drafts.adoptLeftover(draft.id);
    c.scores.request();
    c.update();
  }

  // ---- New, open, the recent files -----------------------------------------------

  /** Asks before anything replaces or ends a document with unsaved changes. */
  async confirmDiscard() {
    this.c.ratingPanel.close({ focus: false });
    this.c.commitFocusedField();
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

  /**
   * A new project or the worked example (or, for the end-to-end tests, any project
   * `fetchProject` resolves to): applied without a path, so Save asks for one.
   */
  async loadUntitled(fetchProject) {
    const ticket = beginLoad(this.state);
    let project;
    try {
      project = await fetchProject();
    } catch (failure) {
      this.c.fail(failure);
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
    // A recent file that no longer opens leaves the list; one that could not be read now
    // (too many open files, an i/o error) stays for another try.
    if (isPassingOpenFailure(this.lastLoadFailure)) return;
    let recent = null;
    let error = null;
    try {
      recent = [...(await this.backend.forgetRecent(path))];
    } catch (failure) {
      error = failureText(failure);
    }
    this.c.update(() => {
      if (recent !== null) this.state.recent = recent;
      else this.state.error = error;
    });
  }

  /**
   * Loads `path` through the load guard and remembers it when applied. Resolves to true
   * when applied, false when refused by the guard, null when the load itself failed.
   */
  async loadPath(path) {
    const ticket = beginLoad(this.state);
    let loaded;
    try {
      loaded = await this.c.busy.during(BUSY_TEXTS.opening(baseName(path)), () =>
        this.backend.loadProject(path),
      );
    } catch (failure) {
      this.lastLoadFailure = failureText(failure);
      this.c.fail(failure, 'open');
      return null;
    }
    if (!this.applyLoad(ticket, loaded.path, loaded.project)) return false;
    await this.rememberRecent(loaded.path);
    return true;
  }

  /** Puts a loaded project into the state unless another load began or the user edited meanwhile. */
  applyLoad(ticket, path, project) {
    const { c } = this;
    if (!loadAccepted(this.state, ticket)) {
      c.fail(MESSAGES.loadRaced);
      return false;
    }
    this.putProject(path, project);
    closeWelcomeDialog(c.root);
    c.scores.request();
    // A document opens with the focus on its first cell, where the keys rate.
    c.update(() => normaliseSelection(this.state), { focusSelection: true });
    c.focusSelectionIfLost();
    return true;
  }

  // Every project put into the state starts an empty history, saved as it came.
  putProject(path, project) {
    this.c.ratingPanel.close({ focus: false });
    putProject(this.state, this.c.history, path, project);
  }

  async refreshRecent() {
    await this.updateRecent(() => this.backend.recentFiles());
  }

  async rememberRecent(path) {
    await this.updateRecent(() => this.backend.rememberRecent(path));
  }

  async updateRecent(call) {
    let recent;
    try {
      recent = [...(await call())];
    } catch (failure) {
      this.c.fail(failure);
      return;
    }
    this.c.update(() => {
      this.state.recent = recent;
    });
  }

  // ---- Save, export, quit --------------------------------------------------------

  async save() {
    this.c.commitFocusedField();
    if (this.state.path === null) return this.saveAs();
    return this.saveTo(this.state.path);
  }

  async saveAs() {
    this.c.commitFocusedField();
    const suggested = baseName(this.state.path) ?? UNTITLED_FILE_NAME;
    const path = await this.backend.pickSavePath(suggested);
    if (path === null || path === undefined) return;
    await this.saveTo(path);
  }

  async saveTo(path) {
    const { state, c } = this;
    if (!state.project) return;
    // Rows and hypotheses read without an identity get one with the file; nothing the
    // user sees changes, so it is no step of the history and leaves the document as it was.
    fillProjectIdentities(state.project);
    const ticket = saveTicket(state);
    const mark = c.history.mark();
    try {
      await c.busy.during(BUSY_TEXTS.saving(baseName(path)), () =>
        this.backend.saveProject(path, state.project),
      );
    } catch (failure) {
      // The job ends here either way: the queue moves on, the document stays unsaved, and
      // its draft stays.
      c.fail(
        failure instanceof NoReply ? MESSAGES.saveNoReply(path, seconds(failure.ms)) : failure,
        'save',
      );
      return;
    }
    // The file is written either way; an edit made meanwhile keeps the document changed.
    c.update(() => {
      recordSave(state, c.history, ticket, mark, path);
      clearErrorOf(state, 'save');
    });
    await this.rememberRecent(path);
  }

  // Before an export: the rating panel closed, the focused field committed, the scores
  // settled. False, with the reason shown, when there is nothing current to export.
  async readyToExport() {
    const { state, c } = this;
    c.ratingPanel.close({ focus: false });
    c.commitFocusedField();
    if (!currentMatrix(state)) {
      c.fail(MESSAGES.exportNoMatrix);
      return false;
    }
    await c.settle();
    if (!state.enterEvidence && state.scoresStale) {
      c.fail(MESSAGES.exportStale);
      return false;
    }
    return true;
  }

  async exportMatrix(kind) {
    const { state, c } = this;
    if (!(await this.readyToExport())) return;
    const record = buildExportRecord(state);
    if (!record) {
      c.fail(MESSAGES.exportNoMatrix);
      return;
    }
    const text = kind === 'csv' ? exportCsv(record) : exportHtml(record);
    const path = await this.backend.pickExportPath(suggestedExportName(state.path, kind), kind);
    if (path === null || path === undefined) return;
    await this.backend.writeTextFile(path, text);
  }

  /** The workbook of every matrix, each a sheet as the window would show it. */
  async exportSpreadsheet() {
    const { state, c } = this;
    if (!(await this.readyToExport())) return;
    // The other matrices' scores, as the window would show them there.
    const others = new Map();
    if (!state.enterEvidence) {
      for (const [index, matrix] of state.project.matrices.entries()) {
        if (index === state.activeMatrix) continue;
        try {
          others.set(index, await this.backend.scoreMatrix(matrix));
        } catch {
          c.fail(MESSAGES.exportStale);
          return;
        }
      }
    }
    const workbook = buildSpreadsheet(state, others);
    if (!workbook) {
      c.fail(MESSAGES.exportNoMatrix);
      return;
    }
    const path = await this.backend.pickExportPath(suggestedExportName(state.path, 'xlsx'), 'xlsx');
    if (path === null || path === undefined) return;
    const note = await this.backend.writeSpreadsheet(path, workbook);
    // Written, with texts cut to what a cell holds: said where the page says what went wrong.
    if (note) c.fail(note);
  }

  async quit() {
    if (!(await this.confirmDiscard())) return;
    // The changes are let go, and so is their draft (also one this session restored). A
    // draft write whose answer is slow to come does not hold the end: exit_app removes the
    // draft on the native side as well.
    await this.drafts.discardNow({ waitMs: QUIT_DRAFT_WAIT_MS });
    await this.backend.exitApp();
  }
}
