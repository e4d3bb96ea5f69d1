/* Store-server database of the store's PDVs: sales, fiscal events and day-close records that
   the SAP service reads and flags. */
