'use strict';
// The teacher's page's own questions when it works with numbo-server, shown
// over the picture: the password form, and what to do when the list could
// not be saved. Only the page's elements here; what is sent is in
// server_storage.js. While a panel is open, keys stay out of the program.
const numboPanels = (() => {
  const $ = (id) => document.getElementById(id);
  let shown = 0;
  let passwordWaiter = null;
  let troubleWaiter = null;
  let retryTimer = null;
  let troubleBytes = null;

  function show(panel) {
    if (panel.hidden) shown++;
    panel.hidden = false;
  }

  function hide(panel) {
    if (!panel || panel.hidden) return;
    panel.hidden = true;
    shown--;
  }

  const form = $('login');
  if (form) {
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const password = $('password').value;
      if (!passwordWaiter || !password) return;
      $('login-button').disabled = true;
      $('login-problem').textContent = '';
      const waiter = passwordWaiter;
      passwordWaiter = null;
      waiter(password);
    });
  }

  const trouble = $('trouble');
  function answerTrouble() {
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
    const waiter = troubleWaiter;
    troubleWaiter = null;
    if (waiter) waiter();
  }
  if (trouble) {
    $('trouble-retry').addEventListener('click', answerTrouble);
    $('trouble-download').addEventListener('click', () => {
      if (troubleBytes) numboPanels.download('numbo.cfg', troubleBytes);
    });
  }

  return {
    isOpen: () => shown > 0,

    // Shows the password form with `text` (and `problem`, the last try's
    // outcome); resolves with the password typed. The form stays up until
    // closeLogin.
    askPassword(text, problem) {
      $('login-text').textContent = text;
      $('login-problem').textContent = problem || '';
      $('login-button').disabled = false;
      const field = $('password');
      field.value = '';
      show(form);
      field.focus();
      return new Promise((resolve) => {
        passwordWaiter = resolve;
      });
    },

    closeLogin() {
      passwordWaiter = null;
      hide(form);
    },

    // Shows why the list is not saved; resolves when the teacher asks to try
    // again, or by itself after `retryMs` (when given). `bytes`: the list,
    // for "Download".
    troubled(title, text, bytes, retryMs) {
      $('trouble-title').textContent = title;
      $('trouble-text').textContent = text;
      troubleBytes = bytes;
      show(trouble);
      $('trouble-retry').focus();
      if (retryTimer !== null) clearTimeout(retryTimer);
      retryTimer = retryMs > 0 ? setTimeout(answerTrouble, retryMs) : null;
      return new Promise((resolve) => {
        troubleWaiter = resolve;
      });
    },

    closeTrouble() {
      if (retryTimer !== null) clearTimeout(retryTimer);
      retryTimer = null;
      troubleWaiter = null;
      troubleBytes = null;
      hide(trouble);
    },

    download(name, bytes) {
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    },
  };
})();
