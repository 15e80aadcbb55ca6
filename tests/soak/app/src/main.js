// The soak app: a drawing board (Konva) and a chat whose replies stream in
// over server-sent events and render as Markdown (marked, DOMPurify,
// highlight.js), as a real chat-and-drawing page does.
import Konva from 'konva';
import { Marked } from 'marked';
import DOMPurify from 'dompurify';
import hljs from 'highlight.js/lib/common';
import './style.css';
import 'highlight.js/styles/github.css';

const marked = new Marked({
  renderer: {
    code({ text, lang }) {
      const language = lang && hljs.getLanguage(lang) ? lang : 'plaintext';
      return `<pre><code class="hljs">${hljs.highlight(text, { language }).value}</code></pre>`;
    },
  },
});

function report(kind, data = {}) {
  fetch('/report', { method: 'POST', body: JSON.stringify({ kind, data }), keepalive: true }).catch(() => {});
}

// ---- drawing board ----
const board = document.getElementById('board');
const stage = new Konva.Stage({ container: board, width: board.clientWidth, height: board.clientHeight });
const layer = new Konva.Layer();
stage.add(layer);
const colours = ['#e6194b', '#3cb44b', '#4363d8', '#f58231', '#911eb4', '#42d4f4'];
let drawing = null;
let shapes = 0;

stage.on('pointerdown', () => {
  const p = stage.getPointerPosition();
  const colour = colours[shapes % colours.length];
  const kind = shapes % 3;
  if (kind === 0) drawing = new Konva.Rect({ x: p.x, y: p.y, width: 1, height: 1, stroke: colour, strokeWidth: 3, fill: colour + '33' });
  else if (kind === 1) drawing = new Konva.Ellipse({ x: p.x, y: p.y, radiusX: 1, radiusY: 1, stroke: colour, strokeWidth: 3 });
  else drawing = new Konva.Line({ points: [p.x, p.y], stroke: colour, strokeWidth: 4, lineCap: 'round', lineJoin: 'round', tension: 0.4 });
  drawing.setAttr('origin', p);
  drawing.draggable(true);
  layer.add(drawing);
});
stage.on('pointermove', () => {
  if (!drawing) return;
  const p = stage.getPointerPosition();
  const o = drawing.getAttr('origin');
  if (drawing instanceof Konva.Rect) drawing.setAttrs({ x: Math.min(o.x, p.x), y: Math.min(o.y, p.y), width: Math.abs(p.x - o.x), height: Math.abs(p.y - o.y) });
  else if (drawing instanceof Konva.Ellipse) drawing.setAttrs({ radiusX: Math.abs(p.x - o.x), radiusY: Math.abs(p.y - o.y) });
  else drawing.points(drawing.points().concat([p.x, p.y]));
});
stage.on('pointerup', () => {
  if (!drawing) return;
  drawing = null;
  shapes += 1;
  report('shape', { shapes });
});
window.addEventListener('resize', () => stage.size({ width: board.clientWidth, height: board.clientHeight }));

// ---- chat ----
const list = document.getElementById('messages');
const input = document.getElementById('input');
let replies = 0;

function add(role, html) {
  const item = document.createElement('li');
  item.className = role;
  item.innerHTML = html;
  list.append(item);
  list.scrollTop = list.scrollHeight;
  return item;
}

async function send(text) {
  report('sent', { length: text.length });
  add('me', DOMPurify.sanitize(marked.parse(text)));
  const answer = await fetch('/chat', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ text }) });
  const { id } = await answer.json();
  const item = add('bot', '…');
  let markdown = '';
  const stream = new EventSource(`/reply/${id}`);
  stream.onmessage = (event) => {
    markdown += JSON.parse(event.data);
    item.innerHTML = DOMPurify.sanitize(marked.parse(markdown));
    list.scrollTop = list.scrollHeight;
  };
  stream.addEventListener('done', (event) => {
    stream.close();
    replies += 1;
    report('reply', { replies, length: markdown.length });
    // The service asks its page to load again after an update.
    if (event.data === 'reload') location.reload();
  });
  stream.onerror = () => { stream.close(); report('reply-error', { id }); };
}

document.getElementById('compose').addEventListener('submit', (event) => {
  event.preventDefault();
  const text = input.value.trim();
  input.value = '';
  if (text) send(text);
});
input.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && !event.shiftKey) {
    event.preventDefault();
    document.getElementById('compose').requestSubmit();
  }
});

// ---- sign-in: the session cookie the server set, kept across reloads ----
fetch('/me').then((r) => r.json()).then((me) => {
  document.getElementById('who').textContent = me.name;
  document.getElementById('status').textContent = 'ready';
  // Two frames: the page has painted its signed-in state.
  requestAnimationFrame(() => requestAnimationFrame(() => {
    report('ready', { user: me.name, since_start_ms: performance.now(), epoch_ms: performance.timeOrigin + performance.now() });
  }));
  input.focus();
});
