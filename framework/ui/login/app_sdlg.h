#pragma once

class QString;

// Tells the user that the session was ended from outside (another login with the same account,
// or an administrator), naming the product.
void ShowSessionEndedDialog(const QString &productName);
