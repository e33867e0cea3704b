// Boots the main page on the native bridge: listens for menu ids, takes the document the
// system handed over (which also tells the host the page is ready), opens it or starts an
// untitled project, and shows the result. The full controller replaces this boot module;
// until then it keeps the application usable end to end.

import { nativeBackend } from './bridge.js';

function element(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

/** Draws the page state into `root`, user texts through textContent only. */
export function render(root, view) {
  const doc = root.ownerDocument;
  const children = [];
  const error = element(doc, 'p', 'error-bar', view.error ?? '');
  error.setAttribute('role', 'alert');
  error.hidden = !view.error;
  children.push(error);
  if (view.project) {
    const project = view.project;
    children.push(element(doc, 'h1', 'project-title', project.title || 'Untitled'));
    if (view.path) children.push(element(doc, 'p', 'document-path', view.path));
    for (const matrix of project.matrices) {
      const section = element(doc, 'section', 'matrix');
      section.append(element(doc, 'h2', 'matrix-name', matrix.name));
      const list = element(doc, 'ul', 'hypotheses');
      for (const hypothesis of matrix.hypotheses) {
        list.append(element(doc, 'li', 'hypothesis', hypothesis.name));
      }
      section.append(list);
      section.append(
        element(doc, 'p', 'evidence-count', `${matrix.evidence.length} item(s) of evidence`),
      );
      children.push(section);
    }
  }
  root.replaceChildren(...children);
}

export class BootPage {
  constructor({ backend = nativeBackend, draw = () => {} } = {}) {
    this.backend = backend;
    this.draw = draw;
    this.view = { project: null, path: null, error: null };
    this.tail = Promise.resolve();
  }

  redraw() {
    this.draw(this.view);
  }

  fail(error) {
    this.view.error = String(error);
    this.redraw();
  }

  /** Runs menu work one job at a time, behind the boot. */
  queue(job) {
    this.tail = this.tail.then(job).catch((error) => this.fail(error));
    return this.tail;
  }

  async open(path) {
    try {
      const loaded = await this.backend.invoke('load_project', { path });
      this.view = { project: loaded.project, path: loaded.path, error: null };
      this.redraw();
      return true;
    } catch (error) {
      this.fail(error);
      return false;
    }
  }

  async newProject() {
    const project = await this.backend.invoke('new_project', {});
    this.view = { ...this.view, project, path: null };
    this.redraw();
  }

  async handleMenu(id) {
    if (id === 'close-requested' || id === 'quit') {
      // This page holds nothing unsaved, so there is nothing to confirm.
      await this.backend.invoke('exit_app', {});
    } else if (id === 'new') {
      await this.newProject();
    } else if (id.startsWith('open-path:')) {
      await this.open(id.slice('open-path:'.length));
    }
  }

  /** The boot sequence. Resolves to what it did; never rejects. */
  async boot() {
    let pendingPath = null;
    let menuReady = true;
    try {
      await this.backend.onMenu((id) => this.queue(() => this.handleMenu(id)));
    } catch (error) {
      menuReady = false;
      this.fail(error);
    }
    if (menuReady) {
      try {
        pendingPath = await this.backend.invoke('take_pending_open', {});
      } catch (error) {
        this.fail(error);
      }
    }
    let opened = false;
    if (pendingPath !== null) opened = await this.open(pendingPath);
    if (!opened) {
      const kept = this.view.error;
      try {
        await this.newProject();
      } catch (error) {
        this.fail(error);
      }
      if (kept) this.fail(kept);
    }
    try {
      await this.backend.invoke('set_unsaved', { unsaved: false });
    } catch (error) {
      this.fail(error);
    }
    return { pendingPath, project: this.view.project, error: this.view.error };
  }
}

function start() {
  const root = globalThis.document?.getElementById('app');
  if (!root) return null;
  const page = new BootPage({ draw: (view) => render(root, view) });
  const done = page.boot();
  page.tail = done;
  return done;
}

/** Resolves when the page has booted, to {pendingPath, project, error}. */
export const booted = start();
