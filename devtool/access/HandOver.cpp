#include "devtool/access/HandOver.h"

#include "devtool/access/GpsAccess.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

CompletionCallback HandOverTo(QObject* receiver,
                              std::function<void(TransferResult&)> onMainThread) {
  QPointer<QObject> target(receiver);
  return [target, onMainThread = std::move(onMainThread)](GpsAccessBlock& block) {
    auto taken = std::make_shared<TransferResult>();
    taken->function = block.function;
    taken->type = block.type;
    taken->subParameter = block.subParameter;
    taken->result = block.result;
    taken->data = std::move(block.data);
    block.data.reset();
    taken->task = std::move(block.task);
    taken->description = block.description;
    taken->signedIgc = std::move(block.signedIgc);
    taken->selection[0] = block.selection[0];
    taken->selection[1] = block.selection[1];
    if (block.result < 0) SetLastTransferFailed(true);
    // Queued once the block is gone and the slot is free. The receiver is expected to live on
    // its thread until the transfer has ended; one deleted after the call was queued simply
    // never gets it.
    block.afterEnd = [target, onMainThread, taken] {
      if (!target) return;
      QMetaObject::invokeMethod(
          target.data(), [onMainThread, taken] { onMainThread(*taken); }, Qt::QueuedConnection);
    };
  };
}
